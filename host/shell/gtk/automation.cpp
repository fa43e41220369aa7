/*
 * Lets WebKitWebDriver attach to the application. enableAutomation allows automation on the
 * context and hooks session start. Each new session is tagged with the product name and version
 * from the app context. Its requests for a web view are answered with the view of the window named
 * "main". The runtime's address is the signal data for both handlers, so it is read whenever a
 * session starts or asks for a view.
 */
#include "automation.h"

#include "gtk_runtime.h"
#include "gtk_window.h"

namespace shell::gtk {

namespace {

WebKitWebView* viewForSession(WebKitAutomationSession*, gpointer data) {
  auto* runtime = static_cast<GtkRuntime*>(data);
  auto window = runtime->findWindow("main");
  // With no window named "main", the session gets no view.
  return window ? window->view() : nullptr;
}

void onAutomationStarted(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
  auto* runtime = static_cast<GtkRuntime*>(data);
  AppHandle app = runtime->handle();
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, app.context().productName.c_str());
  const auto& v = app.context().version;
  webkit_application_info_set_version(info, guint64(v.major), guint64(v.minor), guint64(v.patch));
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  g_signal_connect(session, "create-web-view", G_CALLBACK(viewForSession), data);
}

}  // namespace

void enableAutomation(GtkRuntime& runtime, WebKitWebContext* context) {
  webkit_web_context_set_automation_allowed(context, TRUE);
  g_signal_connect(context, "automation-started", G_CALLBACK(onAutomationStarted), &runtime);
}

}  // namespace shell::gtk
