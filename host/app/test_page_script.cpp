/*
 * Reads the test-only --page-script option and turns the named file into a page extension. The
 * extension runs the script at document start and passes each message the page posts, as a line,
 * to a caller-given writer. run first calls parseTestPageScript and then hands the path to
 * testPageScriptExtension together with writeStdoutLine.
 */
#include "test_page_script.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string_view>
#include <utility>

namespace app {

namespace {

void logLine(const std::string& line) {
  std::fprintf(stderr, "%s\n", line.c_str());
  std::fflush(stderr);
}

}  // namespace

std::optional<std::filesystem::path> parseTestPageScript(const std::vector<std::string>& args, bool testOptions) {
  static constexpr std::string_view kOption = "--page-script=";
  std::optional<std::filesystem::path> file;
  for (const auto& a : args) {
    // Only the form with "=" counts; a bare --page-script is passed over.
    if (a.compare(0, kOption.size(), kOption) != 0) continue;
    if (!testOptions) {
      logLine("--page-script is an option of the test build only; ignored");
      // In the shipped build the first occurrence ends the scan with no file.
      return std::nullopt;
    }
    // The last non-empty occurrence wins, and an empty value keeps any earlier file.
    if (a.size() > kOption.size()) file = std::filesystem::path(a.substr(kOption.size()));
  }
  return file;
}

std::optional<shell::PageExtension> testPageScriptExtension(
    const std::filesystem::path& file, std::function<void(const std::string&)> writeLine) {
  std::ifstream in(file, std::ios::binary);
  std::string script;
  if (in) script.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  if (!in || in.bad()) {
    logLine("cannot read the page script " + file.string() + "; none runs");
    return std::nullopt;
  }
  logLine("page script from " + file.string() + " (test only)");
  shell::PageExtension extension;
  extension.name = kTestPageScriptChannel;
  extension.documentStartScript = std::move(script);
  extension.onMessage = [writeLine = std::move(writeLine)](shell::AppHandle&, shell::PageMessage message) {
    writeLine("page-script: " + message.body.dump());
    // Each message is answered with null, so the page's post settles.
    message.reply.resolve(nullptr);
  };
  return extension;
}

void writeStdoutLine(const std::string& line) {
  std::fprintf(stdout, "%s\n", line.c_str());
  std::fflush(stdout);
}

}  // namespace app
