/*
 * Tests turning the command line into an optional page-script path, and the extension built from
 * such a script file. The parser is expected to accept only the "--page-script=<path>" form, only
 * when test options are on, and to keep the last occurrence. The extension carries the file's text
 * as its document-start script and writes each page message as a single "page-script: " line
 * through the callback it was given. A file that cannot be read yields no extension.
 */
#include "app/test_page_script.h"

#include <filesystem>
#include <fstream>
#include <memory>

#include <gtest/gtest.h>

#include "shell/app_handle.h"

namespace {

namespace fs = std::filesystem;

// One row of the parse table: the label printed when the row fails, the argument vector, whether
// test options are allowed, and the path the parser should return.
struct ParseCase {
  const char* what;
  std::vector<std::string> args;
  bool testOptions;
  std::optional<fs::path> expected;
};

TEST(TestPageScript, OnlyTheTestBuildTakesTheOption) {
  const ParseCase cases[] = {
      {"test build", {"prog", "--page-script=/tmp/a.js"}, true, fs::path("/tmp/a.js")},
      {"shipped program", {"prog", "--page-script=/tmp/a.js"}, false, std::nullopt},
      {"no option", {"prog", "--simulate"}, true, std::nullopt},
      {"no file", {"prog", "--page-script="}, true, std::nullopt},
      {"without '='", {"prog", "--page-script", "/tmp/a.js"}, true, std::nullopt},
      {"the last one counts", {"prog", "--page-script=/a.js", "--page-script=/b.js"}, true, fs::path("/b.js")},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(app::parseTestPageScript(c.args, c.testOptions), c.expected) << c.what;
  }
}

TEST(TestPageScript, RunsTheFileAndWritesEachMessageAsOneLine) {
  // The name includes the test run's random seed and the "j7" prefix as it stands; the file holds
  // one line that calls the page channel.
  const fs::path file = fs::temp_directory_path() /
                        ("j7-page-script-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + ".js");
  std::ofstream(file) << "window.__hostChannel('j7test')({ loaded: true });\n";
  std::vector<std::string> lines;
  auto extension = app::testPageScriptExtension(file, [&](const std::string& line) { lines.push_back(line); });
  // The file is removed before any check, so the extension must already hold the script's text
  // rather than read the file later.
  fs::remove(file);
  ASSERT_TRUE(extension);
  EXPECT_EQ(extension->name, "j7test");
  EXPECT_EQ(extension->documentStartScript, "window.__hostChannel('j7test')({ loaded: true });\n");

  std::optional<std::pair<bool, nlohmann::json>> answer;
  shell::PageMessage message;
  message.body = {{"event", "closing"}, {"text", "a\nb"}};
  // The reply callback keeps the ok flag and the value; only the flag is checked below.
  message.reply = shell::Reply([&](bool ok, nlohmann::json value) { answer.emplace(ok, std::move(value)); });
  // A handle over an empty AppShared is enough here: the handler only writes a line and answers.
  shell::AppHandle app(std::make_shared<shell::AppShared>());
  extension->onMessage(app, std::move(message));
  // A line break in the page's text stays inside its JSON string: one message, one line.
  EXPECT_EQ(lines, std::vector<std::string>{R"(page-script: {"event":"closing","text":"a\nb"})"});
  ASSERT_TRUE(answer);
  EXPECT_TRUE(answer->first);
}

TEST(TestPageScript, AMissingFileGivesNoExtension) {
  EXPECT_FALSE(app::testPageScriptExtension("/nonexistent/j7-page-script.js", [](const std::string&) {}));
}

}  // namespace
