// Versions and permissions as the configuration records them.
#include <gtest/gtest.h>

#include "shell/app_context.h"

namespace {

// Versions must have exactly three dot-separated numeric parts without leading zeros. An optional
// "-pre-release" and "+build" may follow, and when present neither may be empty.
TEST(SemanticVersionTest, ParsesValidVersionsAndRefusesOthers) {
  auto v = shell::parseSemanticVersion("1.3.2");
  ASSERT_TRUE(v.ok());
  EXPECT_EQ(v.value().major, 1u);
  EXPECT_EQ(v.value().minor, 3u);
  EXPECT_EQ(v.value().patch, 2u);
  EXPECT_EQ(v.value().toString(), "1.3.2");
  auto pre = shell::parseSemanticVersion("2.0.0-rc.1+build.5");
  ASSERT_TRUE(pre.ok());
  EXPECT_EQ(pre.value().preRelease, "rc.1");
  EXPECT_EQ(pre.value().build, "build.5");
  for (const char* bad : {"", "1", "1.3", "1.3.2.0", "01.3.2", "1.3.x", "1..2", "1.3.2-", "-1.3.2", "1.3.2+"}) {
    EXPECT_FALSE(shell::parseSemanticVersion(bad).ok()) << bad;
  }
}

// Only exact known permission names are accepted; a trailing space or a bare "dialog" is refused.
// Refused names are not stored, so two remain. The grants follow insertion order, take the
// capability's windows and are limited to local pages.
TEST(PermissionTest, ResolvesKnownPermissionsAndRefusesUnknownOnes) {
  shell::Capability capability;
  capability.windows = {"main"};
  EXPECT_TRUE(capability.addPermission("dialog:allow-save").ok());
  EXPECT_TRUE(capability.addPermission("fs:allow-write-text-file").ok());
  for (const char* bad : {"dialog:allow-everything", "fs:allow-write-text-file ", "", "dialog"}) {
    EXPECT_FALSE(capability.addPermission(bad).ok()) << bad;
  }
  EXPECT_EQ(capability.permissions.size(), 2u);
  auto grants = shell::resolveGrants(capability);
  ASSERT_TRUE(grants.ok());
  ASSERT_EQ(grants.value().size(), 2u);
  EXPECT_EQ(grants.value()[0].command, "plugin:dialog|save");
  EXPECT_EQ(grants.value()[1].command, "plugin:fs|write_text_file");
  EXPECT_EQ(grants.value()[1].windows, std::vector<std::string>{"main"});
  EXPECT_TRUE(grants.value()[1].localPagesOnly);
}

// Features come only from the comma-separated value after "--enable-features=". An empty value
// adds nothing. Other switches, including "--enable-featuresWebHID" without its '=', are reported
// as ignored. Runs of spaces between switches are skipped.
TEST(BrowserArgumentsTest, NameTheFeaturesTheyEnableAndTheSwitchesNothingTakes) {
  struct Case {
    std::optional<std::string> arguments;
    std::vector<std::string> features, ignored;
  };
  const std::vector<Case> cases = {
      {std::nullopt, {}, {}},
      {"--enable-features=WebHID", {"WebHID"}, {}},
      {"--enable-features=WebHID,WebUSB  --disable-gpu", {"WebHID", "WebUSB"}, {"--disable-gpu"}},
      {"--enable-features= --enable-featuresWebHID", {}, {"--enable-featuresWebHID"}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> ignored;
    EXPECT_EQ(shell::enabledBrowserFeatures(c.arguments, &ignored), c.features) << c.arguments.value_or("(unset)");
    EXPECT_EQ(ignored, c.ignored) << c.arguments.value_or("(unset)");
  }
}

}  // namespace
