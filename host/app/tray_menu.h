#pragma once
// The tray menu: one entry, "quit", whose text follows the UI's language.

#include <string_view>

#include "shell/tray.h"

namespace app {

inline constexpr std::string_view kQuitItemId = "quit";
inline constexpr std::string_view kTrayTooltip = "KORVELINE J7";

// The one-item menu with the given Quit text, made by the platform; the error of the step
// that failed (the item, then the menu) otherwise.
shell::Result<shell::Menu> makeQuitMenu(shell::TrayPlatform& platform, std::string_view text);

}  // namespace app
