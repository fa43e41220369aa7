#include "app/page_settings.h"

#include <filesystem>
#include <fstream>
#include <map>

#include <unistd.h>

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;

struct FakeEnv {
  std::map<std::string, std::string> values;
  app::EnvLookup lookup() const {
    return [this](const char* name) -> std::optional<std::string> {
      auto it = values.find(name);
      if (it == values.end()) return std::nullopt;
      return it->second;
    };
  }
};

class PageSettings : public ::testing::Test {
 protected:
  void SetUp() override {
    root = fs::temp_directory_path() / ("j7-settings-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                                        "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(root / "com.administrator.KORVELINEJ7QXT");
    env.values["XDG_CONFIG_HOME"] = root.string();
  }
  void TearDown() override { fs::remove_all(root); }
  void writeSettings(const std::string& text) {
    std::ofstream(root / "com.administrator.KORVELINEJ7QXT" / "settings.json") << text;
  }
  fs::path root;
  FakeEnv env;
};

TEST_F(PageSettings, TheEnvironmentVariableComesFirst) {
  writeSettings(R"({"firmwareServer": "https://from-file.example"})");
  env.values["J7_FIRMWARE_SERVER"] = "https://from-env.example";
  EXPECT_EQ(app::readFirmwareServerSetting(env.lookup()).server, "https://from-env.example");
}

TEST_F(PageSettings, WithoutTheVariableTheFileOfTheConfigFolderIsRead) {
  writeSettings(R"({"firmwareServer": "https://from-file.example", "other": 1})");
  EXPECT_EQ(app::readFirmwareServerSetting(env.lookup()).server, "https://from-file.example");
}

TEST_F(PageSettings, NothingSetGivesNoServer) {
  EXPECT_EQ(app::readFirmwareServerSetting(env.lookup()).server, "");
  for (const char* text : {"not json", R"({"firmwareServer": 42})", R"(["https://x.example"])", ""}) {
    writeSettings(text);
    EXPECT_EQ(app::readFirmwareServerSetting(env.lookup()).server, "") << text;
  }
}

// Each way the file can be unusable is named for its fault; the file itself is left alone.
TEST_F(PageSettings, AnUnusableFileIsNamedForItsFault) {
  const struct {
    std::string text;
    const char* fault;
  } cases[] = {
      {"not json", "is not valid JSON; no firmware server is set"},
      {"", "is empty; no firmware server is set"},
      {R"(["https://x.example"])", "is not a JSON object; no firmware server is set"},
      {R"({"firmwareServer": 42})", "\"firmwareServer\" is not a text; no firmware server is set"},
      {std::string(70 * 1024, ' ') + "{}", "more than the 65536 bytes such a file may have; it is ignored and left as it is"},
      {std::string(1000, '[') + std::string(1000, ']'), "nests brackets deeper than 16 levels; it is ignored"},
  };
  const fs::path file = root / "com.administrator.KORVELINEJ7QXT" / "settings.json";
  for (const auto& c : cases) {
    writeSettings(c.text);
    auto setting = app::readFirmwareServerSetting(env.lookup());
    EXPECT_EQ(setting.server, "");
    EXPECT_NE(setting.problem.find(file.string()), std::string::npos) << setting.problem;
    EXPECT_NE(setting.problem.find(c.fault), std::string::npos) << setting.problem;
    EXPECT_EQ(fs::file_size(file), c.text.size());
  }
  writeSettings(R"({"other": 1})");
  EXPECT_EQ(app::readFirmwareServerSetting(env.lookup()).problem, "");  // no server set is no fault
}

TEST_F(PageSettings, AFileThatCannotBeReadSaysSo) {
  if (::geteuid() == 0) GTEST_SKIP() << "root reads every file";
  writeSettings(R"({"firmwareServer": "https://x.example"})");
  fs::permissions(root / "com.administrator.KORVELINEJ7QXT" / "settings.json", fs::perms::none);
  EXPECT_NE(app::readFirmwareServerSetting(env.lookup()).problem.find("cannot be read: Permission denied"),
            std::string::npos);
}

// The page takes only HTTPS, or HTTP on a loopback address; whatever it would refuse is named on
// standard error with the setting it came from and why, and the page hears of the refusal
// instead of the address.
TEST_F(PageSettings, ARefusedAddressIsNamedWithItsSettingAndWhy) {
  const std::string file = (root / "com.administrator.KORVELINEJ7QXT" / "settings.json").string();
  const struct {
    std::optional<std::string> variable;
    std::string fileText;
    std::string line;
  } cases[] = {
      {"http://firmware.example", "",
       "settings: J7_FIRMWARE_SERVER \"http://firmware.example\" is refused: it uses plain HTTP to a host that is not "
       "loopback; only https:// is used, and http:// only for 127.0.0.1, localhost or [::1]; no firmware server is set\n"},
      {std::nullopt, R"({"firmwareServer": "firmware.example"})",
       "settings: " + file + ": \"firmwareServer\" \"firmware.example\" is refused: it is not a URL (write it as "
       "https://host[:port][/path]); no firmware server is set\n"},
      // A line break in the setting cannot start a line of its own.
      {"https://a.example/\nsettings: forged", "",
       "settings: J7_FIRMWARE_SERVER \"https://a.example/\\nsettings: forged\" is refused: it is not a URL (write it as "
       "https://host[:port][/path]); no firmware server is set\n"},
  };
  for (const auto& c : cases) {
    if (c.variable) env.values["J7_FIRMWARE_SERVER"] = *c.variable;
    else env.values.erase("J7_FIRMWARE_SERVER");
    writeSettings(c.fileText);
    ::testing::internal::CaptureStderr();
    auto extension = app::pageSettingsExtension(env.lookup());
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.line);
    EXPECT_NE(extension.documentStartScript.find(R"({"firmwareServerRefused":true})"), std::string::npos)
        << extension.documentStartScript;
  }
}

TEST(FirmwareServerRefusal, TakesWhatThePageTakesAndSaysWhyItRefusesTheRest) {
  const struct {
    const char* address;
    const char* refusal;  // "" for an address the page uses
  } cases[] = {
      {"https://firmware.example", ""},
      {"HTTPS://Firmware.Example:8443/base/", ""},
      {"  https://firmware.example  ", ""},
      {"http://127.0.0.1:8765", ""},
      {"http://LOCALHOST/images", ""},
      {"http://[::1]:80", ""},
      {"http://firmware.example", "plain HTTP to a host that is not loopback"},
      {"http://192.168.1.5:8765", "plain HTTP to a host that is not loopback"},
      {"http://localhost.example", "plain HTTP to a host that is not loopback"},
      {"ftp://firmware.example", "it is a ftp: address; only https:// is used"},
      {"firmware.example", "it is not a URL"},
      {"https://", "it is not a URL"},
      {"https://firmware.example:99999", "it is not a URL"},
      {"https://firmware.example:80a", "it is not a URL"},
      {"https://firm ware.example", "it is not a URL"},
      {"https://[::1", "it is not a URL"},
      {"https://user:secret@firmware.example", "user name or password"},
      {"https://firmware.example/?channel=beta", "query or a fragment"},
      {"https://firmware.example/#top", "query or a fragment"},
  };
  for (const auto& c : cases) {
    std::string why = app::firmwareServerRefusal(c.address);
    if (std::string(c.refusal).empty()) {
      EXPECT_EQ(why, "") << c.address;
    } else {
      EXPECT_NE(why.find(c.refusal), std::string::npos) << c.address << ": " << why;
    }
  }
}

TEST(PageSettingsPath, FallsBackToDotConfigUnderHome) {
  FakeEnv env;
  env.values["HOME"] = "/home/someone";
  EXPECT_EQ(app::settingsFilePath(env.lookup()), "/home/someone/.config/com.administrator.KORVELINEJ7QXT/settings.json");
  env.values["XDG_CONFIG_HOME"] = "relative/path";  // not absolute: ignored, as the XDG rules say
  EXPECT_EQ(app::settingsFilePath(env.lookup()), "/home/someone/.config/com.administrator.KORVELINEJ7QXT/settings.json");
  EXPECT_EQ(app::settingsFilePath(FakeEnv{}.lookup()), std::nullopt);
}

TEST(PageSettingsScript, CarriesTheAddressAsOneEscapedLiteral) {
  EXPECT_EQ(app::pageSettingsScript("https://a.example"),
            "Object.defineProperty(window, '__j7Settings', {value: Object.freeze({\"firmwareServer\":\"https://a.example\"}), "
            "writable: false, configurable: false});\n");
  // Quotes and line breaks cannot end the literal and run as code.
  std::string script = app::pageSettingsScript("x\"}); alert(1); ({\"\n\xE2\x80\xA8");
  EXPECT_NE(script.find(R"(\"}); alert(1); ({\"\n\u2028)"), std::string::npos);
  EXPECT_EQ(app::pageSettingsScript(""), "Object.defineProperty(window, '__j7Settings', {value: Object.freeze({}), writable: false, configurable: false});\n");
}

TEST(PageSettingsExtension, IsOnlyAScript) {
  FakeEnv env;
  env.values["J7_FIRMWARE_SERVER"] = "https://a.example";
  auto extension = app::pageSettingsExtension(env.lookup());
  EXPECT_TRUE(extension.name.empty());
  EXPECT_FALSE(extension.onMessage);
  EXPECT_NE(extension.documentStartScript.find("https://a.example"), std::string::npos);
}

}  // namespace
