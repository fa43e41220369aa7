#pragma once
// Where the page of a window may go. The main frame stays on the shell's own origin: a link the
// user clicks (or a window the page opens on a click) to an http, https or mailto URL goes to the
// desktop's default program instead, and every other way off the origin (a dropped file or link,
// `location =`, a form, a script) is refused.

#include <string_view>

namespace shell {

enum class NavigationKind {
  LinkClick,  // an <a> the user clicked
  NewWindow,  // window.open, or a link or form aimed at another window
  Other,      // everything else: drops, scripts, forms, reloads, history, the shell's own loads
};

struct NavigationRequest {
  std::string_view url;
  NavigationKind kind = NavigationKind::Other;
  bool userGesture = false;
};

enum class NavigationVerdict {
  Allow,           // the frame loads it
  OpenExternally,  // refused here, handed to the desktop's default program
  Refuse,
};

// The engine asks this before any frame loads a URL. It cannot say which frame asks, so the
// answer holds for frames too: they load the shell's pages or nothing (about:blank and
// about:srcdoc included, which the engine would show in the main frame without a response).
NavigationVerdict decideNavigation(const NavigationRequest& request);

// The engine asks this when a response for the main frame arrives: only the shell's own pages.
bool mainFrameMayShow(std::string_view url);

}  // namespace shell
