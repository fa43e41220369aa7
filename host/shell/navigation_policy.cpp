#include "navigation_policy.h"

#include "capability.h"
#include "services/url_policy.h"

namespace shell {

namespace {

// The link opener's URL policy, as the shell-open service applies it.
bool openableByTheDesktop(std::string_view url) { return isOpenableUrl(url, {"http", "https", "mailto"}); }

}  // namespace

NavigationVerdict decideNavigation(const NavigationRequest& request) {
  const bool local = isLocalPageUrl(request.url);
  switch (request.kind) {
    case NavigationKind::NewWindow:
      // The application has one window; a window the user asked for opens on the desktop.
      return request.userGesture && openableByTheDesktop(request.url) ? NavigationVerdict::OpenExternally
                                                                      : NavigationVerdict::Refuse;
    case NavigationKind::LinkClick:
      if (local) return NavigationVerdict::Allow;
      return request.userGesture && openableByTheDesktop(request.url) ? NavigationVerdict::OpenExternally
                                                                      : NavigationVerdict::Refuse;
    case NavigationKind::Other:
      return local ? NavigationVerdict::Allow : NavigationVerdict::Refuse;
  }
  return NavigationVerdict::Refuse;
}

bool mainFrameMayShow(std::string_view url) { return isLocalPageUrl(url); }

}  // namespace shell
