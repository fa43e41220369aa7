#pragma once
// The tray's Quit entry in the UI's languages.

#include <string_view>

namespace app {

// The entry's text before the page has told the host its language, and for unknown codes.
inline constexpr std::string_view kDefaultQuitLabel = "退出";

// The Quit text for a language code. Codes match byte for byte (case-sensitive);
// every code not in the table gets the Chinese text "退出".
std::string_view quitLabelFor(std::string_view languageCode);

}  // namespace app
