#pragma once
// What only the test build (korveline-j7-faults) offers tests that must run script in the page
// without WebDriver, whose end of session is the same close of the view as the page's
// window.close():
//   --page-script=<file>  the file's script runs in window "main"'s page at document start
//                         (every load); what it posts with
//                         window.__hostChannel('j7test')(value)
//                         goes to standard output as one line "page-script: <value as JSON>".
// The shipped program refuses the option with a line on standard error.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "shell/page_extension.h"

namespace app {

// The message handler name the test script posts to.
inline constexpr const char* kTestPageScriptChannel = "j7test";

// The file named by --page-script=<file> in args; none without the option, or (refused with a
// line on standard error) without testOptions.
std::optional<std::filesystem::path> parseTestPageScript(const std::vector<std::string>& args, bool testOptions);

// The page extension that runs the file's script and hands each message to writeLine as
// "page-script: <json>". None (with a line on standard error) when the file cannot be read.
std::optional<shell::PageExtension> testPageScriptExtension(
    const std::filesystem::path& file, std::function<void(const std::string&)> writeLine);

// writeLine for testPageScriptExtension: the line on standard output, flushed at once.
void writeStdoutLine(const std::string& line);

}  // namespace app
