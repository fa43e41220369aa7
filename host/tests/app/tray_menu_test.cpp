/*
 * Checks shell::makeMenuItem and shell::makeMenu. Any well-formed UTF-8 text is accepted,
 * including the empty string. An empty or invalid id, text that is malformed UTF-8 and text
 * holding a NUL are refused. A menu whose items repeat an id is refused.
 */
#include <gtest/gtest.h>

#include "shell/menu.h"

namespace {

TEST(MenuItem, AcceptsUtf8Text) {
  for (const char* text : {"退出", "Quit", "Zakończ", "الخروج", "Έξοδος", "", "a_b"}) {
    auto item = shell::makeMenuItem("quit", text, true);
    ASSERT_TRUE(item.ok()) << text;
    EXPECT_EQ(item.value().text, text);
  }
}

TEST(MenuItem, RefusesWhatNoToolkitCanShow) {
  // Each pair is (id, text) with only one bad side per row, so each refusal can be traced to a
  // single cause.
  const std::pair<std::string, std::string> refused[] = {
      {"", "Quit"},                          // no id
      {"quit", "\xC3"},                      // cut multi-byte sequence
      {"quit", "\xC0\xAF"},                  // overlong form
      {"quit", "\xED\xA0\x80"},              // surrogate
      {"quit", "\xF4\x90\x80\x80"},          // above U+10FFFF
      {"quit", std::string("Qu\0it", 5)},    // NUL
      {"\xFF", "Quit"},
  };
  for (const auto& [id, text] : refused) {
    EXPECT_FALSE(shell::makeMenuItem(id, text, true).ok()) << testing::PrintToString(id + "|" + text);
  }
}

TEST(Menu, RefusesDuplicateIds) {
  auto a = shell::makeMenuItem("quit", "Quit", true).value();
  auto b = shell::makeMenuItem("about", "About", true).value();
  EXPECT_TRUE(shell::makeMenu({a, b}).ok());
  EXPECT_FALSE(shell::makeMenu({a, b, a}).ok());
}

}  // namespace
