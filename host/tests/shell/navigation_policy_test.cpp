// Where a page of the shell may go, and what goes to the desktop instead.
#include <gtest/gtest.h>

#include "shell/navigation_policy.h"

namespace shell {
namespace {

TEST(NavigationPolicyTest, KeepsTheMainFrameOnTheAppOrigin) {
  using K = NavigationKind;
  using V = NavigationVerdict;
  struct Case {
    const char* url;
    K kind;
    bool gesture;
    V verdict;
  };
  const Case cases[] = {
      // The shell's own pages, however they are reached.
      {"app://localhost/index.html", K::Other, false, V::Allow},
      {"app://localhost/detail?productName=USB%20DONGLE", K::LinkClick, true, V::Allow},
      {"app://localhost", K::Other, false, V::Allow},
      // A link the user clicks leaves through the desktop's program, for its schemes only.
      {"https://example.com/manual", K::LinkClick, true, V::OpenExternally},
      {"http://example.com/", K::LinkClick, true, V::OpenExternally},
      {"mailto:support@example.com", K::LinkClick, true, V::OpenExternally},
      {"tel:+123", K::LinkClick, true, V::Refuse},
      {"file:///home/user/profile.json", K::LinkClick, true, V::Refuse},
      {"https://example.com/", K::LinkClick, false, V::Refuse},  // a script's a.click()
      // A window the page opens on a click: the same, and never a second window of ours.
      {"https://example.com/", K::NewWindow, true, V::OpenExternally},
      {"https://example.com/", K::NewWindow, false, V::Refuse},
      {"app://localhost/index.html", K::NewWindow, true, V::Refuse},
      // Drops, location =, forms, history: nowhere off the origin.
      {"file:///home/user/profile.json", K::Other, true, V::Refuse},
      {"https://example.com/", K::Other, true, V::Refuse},
      {"data:text/html,<p>x", K::Other, false, V::Refuse},
      {"javascript:alert(1)", K::Other, false, V::Refuse},
      {"app://localhost.example.com/", K::Other, false, V::Refuse},
      {"app://localhost:8080/", K::Other, false, V::Refuse},
      {"app://elsewhere/index.html", K::Other, false, V::Refuse},
      {"", K::Other, false, V::Refuse},
      // Blank and srcdoc documents would replace the main frame's page without a response.
      {"about:srcdoc", K::Other, false, V::Refuse},
      {"about:blank", K::Other, false, V::Refuse},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(decideNavigation({c.url, c.kind, c.gesture}), c.verdict) << c.url;
  }
}

TEST(NavigationPolicyTest, TheMainFrameShowsOnlyTheAppsPages) {
  EXPECT_TRUE(mainFrameMayShow("app://localhost/index.html"));
  EXPECT_TRUE(mainFrameMayShow("app://localhost/logo.png"));
  for (const char* url : {"about:blank", "about:srcdoc", "data:text/html,x", "file:///etc/passwd",
                          "https://example.com/", "app://localhost.evil/"}) {
    EXPECT_FALSE(mainFrameMayShow(url)) << url;
  }
}

}  // namespace
}  // namespace shell
