// The page key: what the shell's channel script sends, and what the host lets through.
#include <gtest/gtest.h>

#include <set>

#include "shell/page_channel.h"

namespace shell {
namespace {

using nlohmann::json;

TEST(PageChannelTest, KeysAreRandomHexOf128Bits) {
  std::set<std::string> keys;
  for (int i = 0; i < 64; ++i) {
    auto key = newPageKey();
    ASSERT_EQ(key.size(), 32u);
    EXPECT_EQ(key.find_first_not_of("0123456789abcdef"), std::string::npos) << key;
    keys.insert(key);
  }
  EXPECT_EQ(keys.size(), 64u);
}

TEST(PageChannelTest, OnlyPostsWithTheViewsKeyAreOpened) {
  const std::string key = "00112233445566778899aabbccddeeff";
  const json body = {{"cmd", "plugin:dialog|save"}, {"args", json::object()}};
  auto opened = openChannelMessage({{"key", key}, {"url", "app://localhost/index.html"}, {"body", body}}, key);
  ASSERT_TRUE(opened);
  EXPECT_EQ(opened->pageUrl, "app://localhost/index.html");
  EXPECT_EQ(opened->body, body);

  // What a frame of another origin can post: the bare message, or a guessed or altered key.
  const json refused[] = {
      body,
      {{"url", "app://localhost/index.html"}, {"body", body}},
      {{"key", ""}, {"url", "app://localhost/"}, {"body", body}},
      {{"key", "00112233445566778899aabbccddeefe"}, {"url", "app://localhost/"}, {"body", body}},
      {{"key", key + "0"}, {"url", "app://localhost/"}, {"body", body}},
      {{"key", key.substr(0, 31)}, {"url", "app://localhost/"}, {"body", body}},
      {{"key", 42}, {"url", "app://localhost/"}, {"body", body}},
      {{"key", key}, {"body", body}},  // no address of the document
      json::array({key, body}),
      json(),
  };
  for (const auto& post : refused) EXPECT_FALSE(openChannelMessage(post, key)) << post.dump();
  // No key made (no random source): nothing is opened, not even an empty key.
  EXPECT_FALSE(openChannelMessage({{"key", ""}, {"url", "app://localhost/"}, {"body", body}}, ""));
}

TEST(PageChannelTest, TheScriptCarriesTheKeyAndTheChannels) {
  const auto script = channelScript("abc123", {"hostInvoke", "j7hid"});
  EXPECT_NE(script.find("__hostChannel"), std::string::npos);
  EXPECT_NE(script.find(R"({"channels":["hostInvoke","j7hid"],"key":"abc123"})"), std::string::npos) << script;
}

}  // namespace
}  // namespace shell
