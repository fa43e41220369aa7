// The device chooser's texts follow the language the page last gave update_tray_language.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "app/chooser_texts.h"
#include "app/dispatch_command.h"
#include "app/page_language.h"
#include "tray_fakes.h"

namespace {

using namespace tray_test;
using shell::UserLanguage;

// The page's update_tray_language as the dispatcher takes it (no tray here: the page may speak
// before there is one).
void pageSays(FakeApp& app, nlohmann::json lang) {
  RecordedReply reply;
  auto command = makeCommand("update_tray_language", {{"lang", std::move(lang)}}, reply.reply());
  ASSERT_TRUE(app::dispatch_command(app.handle, command));
  app.runtime->runMainThreadQueue();
}

std::vector<std::string> textsOf(const webhid::ChooserTexts& texts) {
  return {texts.selectTitle, texts.noneTitle, texts.cancelLabel, texts.acceptLabel};
}

const std::vector<std::string> kChinese{"选择要连接的 HID 设备", "未找到兼容的 HID 设备", "取消(_C)", "确定(_O)"};
const std::vector<std::string> kEnglish{"Select a HID device to connect", "No compatible HID device found", "_Cancel",
                                        "_OK"};

TEST(ChooserTexts, FollowThePageLanguageChineseUntilItSpeaks) {
  FakeApp app;
  EXPECT_EQ(textsOf(app::deviceChooserTexts(app.handle)), kChinese);
  for (const auto& [lang, expected] : {std::pair{"en_US", &kEnglish}, std::pair{"zh_CN", &kChinese},
                                       std::pair{"en", &kEnglish}, std::pair{"zh-Hant", &kChinese}}) {
    pageSays(app, lang);
    EXPECT_EQ(textsOf(app::deviceChooserTexts(app.handle)), *expected) << lang;
  }
}

// GTK draws the chooser with the desktop's fonts, not the page's: without a Chinese one the
// Chinese texts would be empty boxes.
TEST(ChooserTexts, AreEnglishWhereTheDesktopHasNoChineseFont) {
  FakeApp app;
  app.runtime->chineseFonts = false;
  EXPECT_EQ(textsOf(app::deviceChooserTexts(app.handle)), kEnglish);
  pageSays(app, "zh_CN");
  EXPECT_EQ(textsOf(app::deviceChooserTexts(app.handle)), kEnglish);
  app.runtime->chineseFonts = true;
  EXPECT_EQ(textsOf(app::deviceChooserTexts(app.handle)), kChinese);
}

TEST(ChooserTexts, ABadLanguageArgumentChangesNothing) {
  FakeApp app;
  pageSays(app, "en_US");
  pageSays(app, 7);
  pageSays(app, nullptr);
  EXPECT_EQ(app::pageLanguage(app.handle), UserLanguage::English);
}

// As the tray's table reads codes: its Chinese ones and every code it does not know are Chinese.
TEST(ChooserTexts, CodesAreReadAsTheTrayReadsThem) {
  for (const char* code : {"zh_CN", "zh", "zh-Hans", "zh_TW", "zh-Hant", "EN", "en-US", "uk_UA", "no_NO", ""}) {
    EXPECT_EQ(app::hostLanguageFor(code), UserLanguage::Chinese) << code;
  }
  for (const char* code : {"en_US", "en", "fr_CA", "ja", "ko_KR", "de_DE", "uk-UA", "ar", "nb_NO"}) {
    EXPECT_EQ(app::hostLanguageFor(code), UserLanguage::English) << code;
  }
}

}  // namespace
