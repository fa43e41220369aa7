#include "webview.h"

#include <algorithm>
#include <vector>

#include "file_input.h"
#include "gtk_runtime.h"
#include "gtk_window.h"
#include "invoke_channel.h"
#include "navigation.h"
#include "shell/page_channel.h"
#include "shell/page_scripts.h"
#include "shell/render_node.h"

namespace shell::gtk {

namespace {

// The shell's scripts run in the top frame of its own pages only: never in a frame, and never in
// a document of another origin, should one ever reach the main frame.
const char* const kOwnPages[] = {"app://localhost/*", nullptr};

void addDocumentStartScript(WebKitUserContentManager* manager, const std::string& source) {
  if (source.empty()) return;
  WebKitUserScript* script = webkit_user_script_new(
      source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START,
      kOwnPages, nullptr);
  webkit_user_content_manager_add_script(manager, script);
  webkit_user_script_unref(script);
}

// Windows opened by the page (window.open, target "_blank" not taken by the link opener) are
// not created: the configurator has exactly one window.
GtkWidget* refuseNewWindow(WebKitWebView*, WebKitNavigationAction*, gpointer) { return nullptr; }

// Ctrl with +, - and 0: the page's zoom up, down and back, in steps of a tenth.
gboolean zoomOnKeys(GtkWidget* widget, GdkEventKey* event, gpointer) {
  if (!(event->state & GDK_CONTROL_MASK)) return FALSE;
  auto* view = WEBKIT_WEB_VIEW(widget);
  double zoom = webkit_web_view_get_zoom_level(view);
  switch (event->keyval) {
    case GDK_KEY_plus: case GDK_KEY_equal: case GDK_KEY_KP_Add: zoom = std::min(zoom + 0.1, 5.0); break;
    case GDK_KEY_minus: case GDK_KEY_KP_Subtract: zoom = std::max(zoom - 0.1, 0.3); break;
    case GDK_KEY_0: case GDK_KEY_KP_0: zoom = 1.0; break;
    default: return FALSE;
  }
  webkit_web_view_set_zoom_level(view, zoom);
  return TRUE;
}

// The mouse's back button (X button 8) goes back in the view's history, as in a browser: the
// engine binds it to nothing, and would hand the page its press as one of no button at all.
gboolean backOnMouseButton(GtkWidget* widget, GdkEventButton* event, gpointer) {
  constexpr guint kBackButton = 8;
  if (event->button != kBackButton) return FALSE;
  auto* view = WEBKIT_WEB_VIEW(widget);
  if (event->type == GDK_BUTTON_PRESS && webkit_web_view_can_go_back(view)) webkit_web_view_go_back(view);
  return TRUE;
}

}  // namespace

WebKitWebView* createWebView(GtkRuntime& runtime, const WindowConfig& config,
                             const AppContext& context, GtkWindowBackend* window) {
  WebKitUserContentManager* manager = webkit_user_content_manager_new();
  // A page extension that provides a browser feature goes where the window's browser arguments
  // enable that feature; the others belong to window "main".
  const std::vector<std::string> features = enabledBrowserFeatures(config.additionalBrowserArgs);
  std::vector<const PageExtension*> extensions;
  for (const auto& extension : runtime.config().pageExtensions) {
    bool wanted = extension.browserFeature.empty()
                      ? config.label == "main"
                      : std::find(features.begin(), features.end(), extension.browserFeature) != features.end();
    if (wanted) extensions.push_back(&extension);
  }

  // The channel script first: the others reach the host through it.
  std::vector<std::string> channels{kInvokeChannel};
  for (const auto* extension : extensions) {
    if (!extension->name.empty()) channels.push_back(extension->name);
  }
  addDocumentStartScript(manager, page_scripts::immediate);
  addDocumentStartScript(manager, channelScript(window->pageKey(), channels));
  addDocumentStartScript(manager, page_scripts::context_menu);
  if (context.withGlobalApi) {
    for (const auto& script : context.globalApi) addDocumentStartScript(manager, script.source);
  }
  for (const auto& service : runtime.config().services) addDocumentStartScript(manager, service.pageScript);
  connectInvokeChannel(runtime, manager, window);
  for (const auto* extension : extensions) {
    // An extension without a name is only a script: it gets no message channel.
    if (!extension->name.empty()) connectPageExtension(runtime, manager, window, *extension);
    addDocumentStartScript(manager, extension->documentStartScript);
  }

  auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW,
                                            "web-context", runtime.webContext(),
                                            "user-content-manager", manager,
                                            "is-controlled-by-automation", runtime.automation(),
                                            nullptr));
  g_object_unref(manager);

  WebKitSettings* settings = webkit_web_view_get_settings(view);
  webkit_settings_set_enable_javascript(settings, !config.javascriptDisabled);
  webkit_settings_set_enable_developer_extras(settings, config.devtools.value_or(false));
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
  webkit_settings_set_enable_back_forward_navigation_gestures(settings, FALSE);
  // Without a GPU the engine paints the page on the CPU into the window, without its compositor.
  // Composited, every animated frame went through GL, which there is Mesa's software rasteriser:
  // a full-window frame cost the web process about a tenth of a core-second (./dev bench, home),
  // and its accelerated 2D canvas left faded drawings a few levels above their background for
  // good. With a GPU the engine keeps compositing on it, as it decides by itself.
  if (!hasUsableRenderNode()) {
    webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  }
  if (config.zoomHotkeysEnabled) g_signal_connect(view, "key-press-event", G_CALLBACK(zoomOnKeys), nullptr);
  g_signal_connect(view, "create", G_CALLBACK(refuseNewWindow), nullptr);
  g_signal_connect(view, "button-press-event", G_CALLBACK(backOnMouseButton), nullptr);
  g_signal_connect(view, "button-release-event", G_CALLBACK(backOnMouseButton), nullptr);
  guardNavigation(view, runtime);
  answerFileInputs(view, runtime.config().fileInputTypes);
  return view;
}

void loadStartPage(WebKitWebView* view, const std::string& url) {
  bool absolute = url.find("://") != std::string::npos;
  std::string target = absolute ? url : std::string(kLocalOrigin) + "/" + (url.empty() || url[0] != '/' ? url : url.substr(1));
  webkit_web_view_load_uri(view, target.c_str());
}

}  // namespace shell::gtk
