// The configuration that build_context hands to the shell.
#include <gtest/gtest.h>

#include "app/build_context.h"
#include "assets/asset_table.h"

namespace {

TEST(BuildContextTest, IdentityAndPackage) {
  auto context = app::build_context();
  EXPECT_EQ(context.productName, "KORVELINE J7");
  EXPECT_EQ(context.identifier, "com.administrator.KORVELINEJ7QXT");
  EXPECT_EQ(context.version.toString(), "1.3.2");
  EXPECT_EQ(context.package.packageName, "KORVELINE-J7");
  EXPECT_EQ(context.package.authors, "you");
  EXPECT_FALSE(context.security.contentSecurityPolicy.has_value());
}

TEST(BuildContextTest, OneWindowMainAtItsMinimumSizeCentred) {
  auto context = app::build_context();
  ASSERT_EQ(context.windows.size(), 1u);
  const auto& w = context.windows[0];
  EXPECT_EQ(w.label, "main");
  EXPECT_TRUE(w.create);
  EXPECT_EQ(w.url, "index.html");
  EXPECT_EQ(w.title, "KORVELINE J7");
  EXPECT_EQ(w.minWidth, 1530);
  EXPECT_EQ(w.minHeight, 865);
  EXPECT_TRUE(w.center);
  EXPECT_FALSE(w.dragDropEnabled);
  EXPECT_EQ(w.additionalBrowserArgs, "--enable-features=WebHID");
  EXPECT_FALSE(w.zoomHotkeysEnabled);
  // The UI's dark background from the first frame, before the page paints.
  EXPECT_EQ(w.backgroundColor, "#1a202c");
  // The browser arguments are what install WebHID in the window.
  EXPECT_EQ(shell::enabledBrowserFeatures(w.additionalBrowserArgs), std::vector<std::string>{"WebHID"});
}

TEST(BuildContextTest, TheCapabilityResolvesToExactlyTheFiveGrants) {
  auto context = app::build_context();
  ASSERT_EQ(context.capabilities.size(), 1u);
  EXPECT_EQ(context.capabilities[0].identifier, "main-dialog-capability");
  EXPECT_EQ(context.capabilities[0].permissions,
            (std::vector<std::string>{"dialog:allow-open", "dialog:allow-save", "fs:allow-write-text-file",
                                      "fs:allow-read-file", "shell:allow-open"}));
  std::vector<std::string> commands;
  for (const auto& grant : context.grants) {
    commands.push_back(grant.command);
    EXPECT_EQ(grant.windows, std::vector<std::string>{"main"});
    EXPECT_TRUE(grant.localPagesOnly);
  }
  EXPECT_EQ(commands, (std::vector<std::string>{"plugin:dialog|open", "plugin:dialog|save",
                                                 "plugin:fs|read_file", "plugin:fs|write_text_file",
                                                 "plugin:shell|open"}));
}

TEST(BuildContextTest, IconScriptsAndTable) {
  auto context = app::build_context();
  EXPECT_EQ(context.defaultWindowIcon.width, 128u);
  EXPECT_EQ(context.defaultWindowIcon.height, 128u);
  EXPECT_EQ(context.defaultWindowIcon.rgba.size(), 65536u);
  std::vector<std::string> names;
  for (const auto& script : context.globalApi) names.push_back(script.name);
  EXPECT_EQ(names, (std::vector<std::string>{"core", "dialog", "fs", "opener", "shell"}));
  EXPECT_TRUE(context.withGlobalApi);
  ASSERT_NE(context.assets, nullptr);
  EXPECT_TRUE(assets::lookupAsset(*context.assets, "/index.html").has_value());
}

}  // namespace
