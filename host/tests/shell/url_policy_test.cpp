// Which URLs may go to the desktop's default program.
#include <gtest/gtest.h>

#include "shell/services/url_policy.h"

namespace {

// Per the table, a URL passes only with a listed scheme, in any letter case, and something after
// it: http and https need "//" and a host, and mailto needs an address. A space, a newline, a
// leading dash or a missing scheme makes it fail.
TEST(UrlPolicyTest, OpensWebAndMailLinksOnly) {
  struct Case {
    const char* url;
    bool openable;
  };
  const Case cases[] = {
      {"https://example.com/", true},
      {"http://example.com:8080/a?b=c#d", true},
      {"HTTPS://EXAMPLE.COM", true},
      {"https://user@example.com/", true},
      {"https://[::1]:8443/", true},
      {"mailto:support@example.com", true},
      {"mailto:", false},
      {"https://", false},
      {"https:///path", false},
      {"https:example.com", false},
      {"file:///etc/passwd", false},
      {"/usr/bin/xterm", false},
      {"xterm", false},
      {"javascript:alert(1)", false},
      {"tel:+123", false},
      {"https://example.com/ -e sh", false},
      {"https://example.com/\n", false},
      {"-https://example.com/", false},
      {"", false},
  };
  for (const auto& c : cases) {
    // The allowed schemes come with each call, so the same URL can pass for one caller and fail
    // for another.
    EXPECT_EQ(shell::isOpenableUrl(c.url, {"http", "https", "mailto"}), c.openable) << c.url;
  }
  // tel: failed in the table only because its scheme was not listed; adding "tel" lets it through.
  EXPECT_TRUE(shell::isOpenableUrl("tel:+123", {"http", "https", "mailto", "tel"}));
}

}  // namespace
