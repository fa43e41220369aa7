#pragma once
// The tray's Quit entry in the UI's languages.

#include <string_view>

namespace app {

// The Quit text for a language code. Codes match byte for byte (case-sensitive);
// every code not in the table gets the Chinese text "退出".
std::string_view quitLabelFor(std::string_view languageCode);

}  // namespace app
