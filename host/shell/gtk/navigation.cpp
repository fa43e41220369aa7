/*
 * Hooks a view's decide-policy signal to the shell's navigation policy and stops the engine's
 * context menu. Responses are only checked for the main frame's main resource. Navigation and
 * new-window actions become a NavigationRequest that decideNavigation judges, and outside links go
 * to the desktop's default program on a later main-loop turn.
 */
#include "navigation.h"

#include <cstdio>
#include <string>

#include "gtk_runtime.h"
#include "shell/navigation_policy.h"

namespace shell::gtk {

namespace {

NavigationKind kindOf(WebKitPolicyDecisionType type, WebKitNavigationAction* action) {
  // A new-window request counts as NewWindow whatever triggered it; any other action is LinkClick
  // only for a clicked link.
  if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) return NavigationKind::NewWindow;
  return webkit_navigation_action_get_navigation_type(action) == WEBKIT_NAVIGATION_TYPE_LINK_CLICKED
             ? NavigationKind::LinkClick
             : NavigationKind::Other;
}

void openOnTheDesktop(GtkRuntime& runtime, std::string uri) {
  // Not from inside the engine's decision: launching may take a moment.
  std::weak_ptr<GtkRuntime> weak = runtime.shared_from_this();
  // Queued and held weakly, so a runtime torn down before its turn opens nothing; a failure to
  // open is only printed to standard error.
  runtime.runOnMainThread([weak, uri = std::move(uri)] {
    auto self = weak.lock();
    if (!self) return;
    if (auto opened = self->openUriWithDefaultApp(uri); !opened) {
      std::fprintf(stderr, "%s\n", opened.error().message.c_str());
      std::fflush(stderr);
    }
  });
}

gboolean onDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                        gpointer data) {
  auto& runtime = *static_cast<GtkRuntime*>(data);
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
    auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
    // FALSE leaves the decision to WebKit's default, so subframe and subresource responses are not
    // checked here.
    if (!webkit_response_policy_decision_is_main_frame_main_resource(response)) return FALSE;
    const char* uri = webkit_uri_response_get_uri(webkit_response_policy_decision_get_response(response));
    // A response with no URI, or one that mainFrameMayShow refuses, is ignored and does not reach
    // the main frame.
    if (uri && mainFrameMayShow(uri)) return FALSE;
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }

  auto* navigation = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(navigation);
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  // A missing URI becomes the empty string and is judged like any other URL.
  const std::string url = uri ? uri : "";
  NavigationRequest request{url, kindOf(type, action), webkit_navigation_action_is_user_gesture(action) != FALSE};
  switch (decideNavigation(request)) {
    case NavigationVerdict::Allow:
      // Allow only lets ordinary navigations load; an allowed new-window action falls through and
      // is ignored, so no second view opens.
      if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) return FALSE;  // the engine loads it
      break;
    case NavigationVerdict::OpenExternally:
      openOnTheDesktop(runtime, url);
      break;
    case NavigationVerdict::Refuse:
      g_log("j7-shell", G_LOG_LEVEL_DEBUG, "navigation refused: %s", url.c_str());
      break;
  }
  // Every other outcome ignores the request and returns TRUE to claim the decision.
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

// TRUE: the engine shows no menu. The page has had the contextmenu event already. (The shell's
// context-menu script asks for none; this stays for frames and pages that stop the event.)
gboolean refuseContextMenu(WebKitWebView*, WebKitContextMenu*, GdkEvent*, WebKitHitTestResult*, gpointer) {
  return TRUE;
}

}  // namespace

void guardNavigation(WebKitWebView* view, GtkRuntime& runtime) {
  // The runtime is passed by address, so it must outlive the view's handler.
  g_signal_connect(view, "decide-policy", G_CALLBACK(onDecidePolicy), &runtime);
  g_signal_connect(view, "context-menu", G_CALLBACK(refuseContextMenu), nullptr);
}

}  // namespace shell::gtk
