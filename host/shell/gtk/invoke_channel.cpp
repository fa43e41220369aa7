/*
 * Receives script messages that expect a reply and turns them into host work. The invoke channel
 * becomes a routed Command, and a page-extension channel becomes a PageMessage for that
 * extension's handler. connect registers each channel on the view's content manager and hands a
 * heap ChannelData to the signal, which deletes it when the handler goes. Both handlers build a
 * Reply through makeReply before any check, so refusals answer the page. A post is only accepted
 * when openChannelMessage finds the window's page key in it.
 */
#include "invoke_channel.h"

#include <string>

#include "gtk_runtime.h"
#include "gtk_window.h"
#include "shell/capability.h"
#include "shell/page_channel.h"

namespace shell::gtk {

namespace {

using nlohmann::json;

// Keeps what a late answer needs: the WebKit reply and the script context to build values in.
struct PendingReply {
  // Takes its own references on the reply and the context, so both outlive the signal emission
  // that delivered the message; the destructor drops them.
  PendingReply(WebKitScriptMessageReply* r, JSCContext* c)
      : reply(webkit_script_message_reply_ref(r)), context(JSC_CONTEXT(g_object_ref(c))) {}
  // Not copyable: a copy would unref the same reply and context twice.
  PendingReply(const PendingReply&) = delete;
  PendingReply& operator=(const PendingReply&) = delete;
  WebKitScriptMessageReply* reply;
  JSCContext* context;
  ~PendingReply() {
    webkit_script_message_reply_unref(reply);
    g_object_unref(context);
  }
};

// How an answer reaches the page: as {ok, value|error} for the invoke channel, which the core
// script unwraps, or as the plain value (rejections as error messages) for page extensions.
enum class AnswerForm { Wrapped, Plain };

// The answer may come later and from any thread. The callback holds the runtime only weakly, drops
// the answer once the runtime is gone, and hops to the main thread before touching WebKit.
// Example: ok=true with value 3 gives {"ok":true,"value":3} in Wrapped form and plain 3 in Plain
// form.
Reply makeReply(GtkRuntime& runtime, JSCValue* message, WebKitScriptMessageReply* reply, AnswerForm form) {
  auto pending = std::make_shared<PendingReply>(reply, jsc_value_get_context(message));
  std::weak_ptr<GtkRuntime> weakRuntime = runtime.shared_from_this();
  return Reply([weakRuntime, pending, form](bool ok, json value) {
    auto runtime = weakRuntime.lock();
    if (!runtime) return;
    runtime->runOnMainThread([pending, form, ok, value = std::move(value)] {
      // A failure in Plain form becomes a script error. A string value is its message, and
      // anything else is its JSON text, so {"code":1} becomes the message {"code":1}.
      if (form == AnswerForm::Plain && !ok) {
        std::string text = value.is_string() ? value.get<std::string>() : value.dump();
        webkit_script_message_reply_return_error_message(pending->reply, text.c_str());
        return;
      }
      json answer = form == AnswerForm::Plain ? value
                    : ok ? json{{"ok", true}, {"value", value}}
                         : json{{"ok", false}, {"error", value}};
      // Compact JSON, with invalid UTF-8 replaced instead of thrown on, is parsed back into a
      // value of the page's own script context.
      std::string text = answer.dump(-1, ' ', false, json::error_handler_t::replace);
      JSCValue* result = jsc_value_new_from_json(pending->context, text.c_str());
      webkit_script_message_reply_return_value(pending->reply, result);
      g_object_unref(result);
    });
  });
}

// Serializes the script value to JSON and parses it without exceptions; a value that cannot be
// serialized, or text that does not parse, yields nullopt.
std::optional<json> messageBody(JSCValue* value) {
  char* text = jsc_value_to_json(value, 0);
  if (!text) return std::nullopt;
  json body = json::parse(text, nullptr, false);
  g_free(text);
  if (body.is_discarded()) return std::nullopt;
  return body;
}

// A post that lacks the view's page key came from a frame without the shell's scripts: a frame of
// another origin, or a page that is not the shell's.
constexpr const char* kNotOurPage = "not allowed: only the application's own page may use the host";

// The pointers are not owned, so runtime, window and extension must stay alive while the signal
// handler is connected.
struct ChannelData {
  GtkRuntime* runtime;
  GtkWindowBackend* window;
  const PageExtension* extension;  // null for the invoke channel
};

gboolean onInvoke(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* webkitReply,
                  gpointer data) {
  auto* channel = static_cast<ChannelData*>(data);
  // The reply is made first so that each refusal below can answer through it.
  Reply reply = makeReply(*channel->runtime, value, webkitReply, AnswerForm::Wrapped);
  auto posted = messageBody(value);
  // Only a post carrying this window's page key yields a message; a missing body or a wrong key is
  // refused with kNotOurPage.
  auto message = posted ? openChannelMessage(*posted, channel->window->pageKey()) : std::nullopt;
  if (!message) {
    reply.reject(kNotOurPage);
    return TRUE;
  }
  const json* body = &message->body;
  // value("cmd", json()) gives null when cmd is missing, so a missing or non-string cmd is
  // rejected, and so is a body that is not an object.
  if (!body->is_object() || !body->value("cmd", json()).is_string()) {
    reply.reject("invalid invoke message: expected {cmd, args}");
    return TRUE;
  }
  Command command;
  command.name = (*body)["cmd"].get<std::string>();
  // A missing args and an explicit null args both arrive as an empty object.
  command.args = body->value("args", json::object());
  if (command.args.is_null()) command.args = json::object();
  // The command is tagged with the sending window's label and the page URL the message reported.
  command.windowLabel = channel->window->label();
  command.pageUrl = message->pageUrl;
  command.reply = std::move(reply);
  AppHandle app = channel->runtime->handle();
  // TRUE claims the message for this handler; the answer comes later through command.reply.
  channel->runtime->router().route(app, std::move(command));
  return TRUE;
}

gboolean onExtensionMessage(WebKitUserContentManager*, JSCValue* value,
                            WebKitScriptMessageReply* webkitReply, gpointer data) {
  auto* channel = static_cast<ChannelData*>(data);
  Reply reply = makeReply(*channel->runtime, value, webkitReply, AnswerForm::Plain);
  auto posted = messageBody(value);
  // Unlike onInvoke, a failed key check does not reject here: sent stays empty, so fromLocalPage
  // is false and the check below refuses it.
  auto sent = posted ? openChannelMessage(*posted, channel->window->pageKey()) : std::nullopt;
  PageMessage message;
  message.windowLabel = channel->window->label();
  message.fromLocalPage = sent && isLocalPageUrl(sent->pageUrl);
  // Past this check sent is known to hold a value, because fromLocalPage needs it; only window
  // "main" showing a local page reaches an extension.
  if (message.windowLabel != "main" || !message.fromLocalPage) {
    reply.reject("not allowed: only local pages of window \"main\" may use " + channel->extension->name);
    return TRUE;
  }
  message.body = std::move(sent->body);
  message.reply = std::move(reply);
  // onMessage is optional; without it the message is not delivered.
  if (channel->extension->onMessage) {
    AppHandle app = channel->runtime->handle();
    channel->extension->onMessage(app, std::move(message));
  }
  return TRUE;
}

// Registers the name for replies in the default script world, then connects the detailed signal
// for that name. The destroy notify deletes data when the handler is disconnected or the manager
// is finalized.
void connect(WebKitUserContentManager* manager, const std::string& name, ChannelData* data, GCallback callback) {
  webkit_user_content_manager_register_script_message_handler_with_reply(manager, name.c_str(), nullptr);
  std::string signal = "script-message-with-reply-received::" + name;
  g_signal_connect_data(manager, signal.c_str(), callback, data,
                        [](gpointer d, GClosure*) { delete static_cast<ChannelData*>(d); },
                        GConnectFlags(0));
}

}  // namespace

void connectInvokeChannel(GtkRuntime& runtime, WebKitUserContentManager* manager, GtkWindowBackend* window) {
  connect(manager, kInvokeChannel, new ChannelData{&runtime, window, nullptr}, G_CALLBACK(onInvoke));
}

// The extension is kept by address, so it must outlive the connection.
void connectPageExtension(GtkRuntime& runtime, WebKitUserContentManager* manager,
                          GtkWindowBackend* window, const PageExtension& extension) {
  connect(manager, extension.name, new ChannelData{&runtime, window, &extension},
          G_CALLBACK(onExtensionMessage));
}

}  // namespace shell::gtk
