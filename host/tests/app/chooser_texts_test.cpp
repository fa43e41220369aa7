// The device chooser's texts follow the language the page last gave update_tray_language.
#include <gtest/gtest.h>

#include "app/chooser_texts.h"
#include "app/dispatch_command.h"
#include "app/page_language.h"
#include "tray_fakes.h"

namespace {

using namespace tray_test;
using app::HostLanguage;

// The page's update_tray_language as the dispatcher takes it (no tray here: the page may speak
// before there is one).
void pageSays(FakeApp& app, nlohmann::json lang) {
  RecordedReply reply;
  auto command = makeCommand("update_tray_language", {{"lang", std::move(lang)}}, reply.reply());
  ASSERT_TRUE(app::dispatch_command(app.handle, command));
  app.runtime->runMainThreadQueue();
}

TEST(ChooserTexts, FollowThePageLanguageChineseUntilItSpeaks) {
  FakeApp app;
  EXPECT_EQ(app::deviceChooserTexts(app.handle).selectTitle, "选择要连接的 HID 设备");
  pageSays(app, "en_US");
  const webhid::ChooserTexts english = app::deviceChooserTexts(app.handle);
  EXPECT_EQ(english.selectTitle, "Select a HID device to connect");
  EXPECT_EQ(english.noneTitle, "No compatible HID device found");
  EXPECT_EQ(english.cancelLabel, "_Cancel");
  EXPECT_EQ(english.acceptLabel, "_OK");
  pageSays(app, "zh_CN");
  const webhid::ChooserTexts chinese = app::deviceChooserTexts(app.handle);
  EXPECT_EQ(chinese.selectTitle, "选择要连接的 HID 设备");
  EXPECT_EQ(chinese.noneTitle, "未找到兼容的 HID 设备");
  EXPECT_EQ(chinese.cancelLabel, "取消(_C)");
  EXPECT_EQ(chinese.acceptLabel, "确定(_O)");
}

TEST(ChooserTexts, ABadLanguageArgumentChangesNothing) {
  FakeApp app;
  pageSays(app, "en_US");
  pageSays(app, 7);
  pageSays(app, nullptr);
  EXPECT_EQ(app::pageLanguage(app.handle), HostLanguage::English);
}

// As the tray's table reads codes: its Chinese ones and every code it does not know are Chinese.
TEST(ChooserTexts, CodesAreReadAsTheTrayReadsThem) {
  for (const char* code : {"zh_CN", "zh", "zh-Hans", "zh_TW", "zh-Hant", "EN", "en-US", "uk_UA", "no_NO", ""}) {
    EXPECT_EQ(app::hostLanguageFor(code), HostLanguage::Chinese) << code;
  }
  for (const char* code : {"en_US", "en", "fr_CA", "ja", "ko_KR", "de_DE", "uk-UA", "ar", "nb_NO"}) {
    EXPECT_EQ(app::hostLanguageFor(code), HostLanguage::English) << code;
  }
}

}  // namespace
