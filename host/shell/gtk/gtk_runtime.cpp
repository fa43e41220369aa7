#include "gtk_runtime.h"

#include <glib-unix.h>
#include <signal.h>

#include "assets/asset_table.h"
#include "automation.h"
#include "dialogs.h"
#include "gtk_window.h"
#include "scheme_handler.h"

namespace shell::gtk {

namespace {
constexpr guint kWebProcessMemoryLimitMb = 128;
}  // namespace

GtkRuntime::GtkRuntime(BuilderConfig& config, bool automation)
    : config_(config), automation_(automation) {}

GtkRuntime::~GtkRuntime() {
  if (webContext_) g_object_unref(webContext_);
  if (loop_) g_main_loop_unref(loop_);
}

void GtkRuntime::attach(std::shared_ptr<AppShared> shared) {
  router_ = std::make_unique<InvokeRouter>(shared->context.grants, &config_.services, config_.dispatcher);
  shared_ = shared;
}

Result<void> GtkRuntime::initialise() {
  // Where the engine composites (with a GPU, see webview.cpp), it paints the layers on the CPU:
  // painting with GL loads a GL driver and its caches into the web process, about 50-80 MiB more
  // for one flat page (./dev bench, memory). The user's own choice of the variable wins. Set
  // before any engine process starts, as they read it from the environment they inherit.
  g_setenv("WEBKIT_SKIA_ENABLE_CPU_RENDERING", "1", FALSE);
  if (!gtk_init_check(nullptr, nullptr)) {
    return makeError("failed to initialise GTK: cannot open the display (is DISPLAY set?)");
  }
  auto shared = shared_.lock();
  // Local storage and the rest of the site data persist per identifier, for the one origin.
  std::string data = shared->dataDir.string();
  std::string cache = (shared->dataDir / "cache").string();
  WebKitWebsiteDataManager* manager = webkit_website_data_manager_new(
      "base-data-directory", data.c_str(), "base-cache-directory", cache.c_str(), nullptr);
  // One small document: the web process gives back its caches early instead of keeping them
  // for pages it will never show.
  WebKitMemoryPressureSettings* pressure = webkit_memory_pressure_settings_new();
  webkit_memory_pressure_settings_set_memory_limit(pressure, kWebProcessMemoryLimitMb);
  webContext_ = WEBKIT_WEB_CONTEXT(g_object_new(WEBKIT_TYPE_WEB_CONTEXT, "website-data-manager", manager,
                                                "memory-pressure-settings", pressure, nullptr));
  webkit_memory_pressure_settings_free(pressure);
  g_object_unref(manager);
  webkit_web_context_set_cache_model(webContext_, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);

  assets::setDebugSink([](std::string_view line) {
    g_log("j7-assets", G_LOG_LEVEL_DEBUG, "%.*s", int(line.size()), line.data());
  });
  registerAppScheme(webContext_, shared->context.assets);
  if (automation_) enableAutomation(*this, webContext_);
  loop_ = g_main_loop_new(nullptr, FALSE);
  return {};
}

void GtkRuntime::createConfiguredWindows() {
  auto shared = shared_.lock();
  for (const auto& config : shared->context.windows) {
    if (!config.create) continue;
    auto window = std::make_shared<GtkWindowBackend>(*this, config);
    {
      std::lock_guard lock(windowsMutex_);
      windows_[config.label] = window;
    }
    window->create(shared->context);
  }
}

int GtkRuntime::runLoop() {
  if (!exitRequested_) g_main_loop_run(loop_);
  loopEnded_ = true;
  return exitCode_;
}

void GtkRuntime::destroyWindows() {
  std::map<std::string, std::shared_ptr<GtkWindowBackend>, std::less<>> windows;
  {
    std::lock_guard lock(windowsMutex_);
    windows = windows_;
  }
  for (auto& [label, window] : windows) window->destroy();
}

std::optional<Window> GtkRuntime::getWindow(std::string_view label) {
  auto window = findWindow(label);
  if (!window) return std::nullopt;
  return Window(window);
}

std::shared_ptr<GtkWindowBackend> GtkRuntime::findWindow(std::string_view label) {
  std::lock_guard lock(windowsMutex_);
  auto it = windows_.find(label);
  return it == windows_.end() ? nullptr : it->second;
}

std::shared_ptr<GtkWindowBackend> GtkRuntime::findWindow(WebKitWebView* view) {
  std::lock_guard lock(windowsMutex_);
  for (auto& [label, window] : windows_) {
    if (window->view() == view) return window;
  }
  return nullptr;
}

GtkWindow* GtkRuntime::mainGtkWindow() {
  auto window = findWindow("main");
  return window ? window->gtkWindow() : nullptr;
}

void GtkRuntime::windowDestroyed(const std::string& label) {
  bool last;
  {
    std::lock_guard lock(windowsMutex_);
    windows_.erase(label);
    last = windows_.empty();
  }
  // With no window left there is nothing to show; end like a plain quit.
  if (last && !exitRequested_) requestExit(0);
}

void GtkRuntime::requestExit(int code) {
  if (exitRequested_.exchange(true)) return;
  exitCode_ = code;
  if (loop_) {
    GMainLoop* loop = g_main_loop_ref(loop_);
    runOnMainThread([loop] {
      g_main_loop_quit(loop);
      g_main_loop_unref(loop);
    });
  }
}

void GtkRuntime::quitOnSignals() {
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
    g_unix_signal_add(
        signal,
        [](gpointer self) -> gboolean {
          static_cast<GtkRuntime*>(self)->requestExit(0);
          return G_SOURCE_CONTINUE;
        },
        this);
  }
}

void GtkRuntime::showNotice(const std::string& title, const std::string& text, const std::string& button) {
  // The button is labelled in the notice's language, not GTK's (which follows the locale).
  GtkWidget* dialog = gtk_message_dialog_new(mainGtkWindow(), GTK_DIALOG_DESTROY_WITH_PARENT, GTK_MESSAGE_WARNING,
                                             GTK_BUTTONS_NONE, "%s", title.c_str());
  gtk_dialog_add_button(GTK_DIALOG(dialog), button.c_str(), GTK_RESPONSE_OK);
  gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog), "%s", text.c_str());
  gtk_window_set_title(GTK_WINDOW(dialog), title.c_str());
  g_signal_connect(dialog, "response", G_CALLBACK(gtk_widget_destroy), nullptr);
  gtk_widget_show_all(dialog);
}

void GtkRuntime::runOnMainThread(std::function<void()> fn) {
  // Always queued, even from the main thread, so callers never re-enter themselves.
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        (*static_cast<std::function<void()>*>(data))();
        return G_SOURCE_REMOVE;
      },
      new std::function<void()>(std::move(fn)),
      [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

void GtkRuntime::evalScript(std::string_view windowLabel, std::string js) {
  std::weak_ptr<GtkRuntime> weak = shared_from_this();
  runOnMainThread([weak, label = std::string(windowLabel), js = std::move(js)] {
    auto self = weak.lock();
    auto window = self ? self->findWindow(label) : nullptr;
    if (!window || !window->view()) return;
    webkit_web_view_evaluate_javascript(window->view(), js.c_str(), gssize(js.size()), nullptr,
                                        nullptr, nullptr, nullptr, nullptr);
  });
}

void GtkRuntime::showFileDialog(FileDialogRequest request, FileDialogDone done) {
  std::weak_ptr<GtkRuntime> weak = shared_from_this();
  runOnMainThread([weak, request = std::move(request), done = std::move(done)]() mutable {
    auto self = weak.lock();
    if (!self) return;
    runFileDialog(self->mainGtkWindow(), std::move(request), std::move(done));
  });
}

void GtkRuntime::chooseFromList(ListChooserTexts texts, std::vector<std::string> items,
                                std::function<void(std::optional<std::size_t>)> done) {
  std::weak_ptr<GtkRuntime> weak = shared_from_this();
  runOnMainThread([weak, texts = std::move(texts), items = std::move(items), done = std::move(done)]() mutable {
    auto self = weak.lock();
    if (!self) return;
    runListChooser(self->mainGtkWindow(), texts, items, std::move(done));
  });
}

}  // namespace shell::gtk
