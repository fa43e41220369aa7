#pragma once
// update_tray_language {lang}: gives the tray's Quit entry the text of the UI's language.

#include "shell/app_handle.h"
#include "shell/command.h"

namespace app {

inline constexpr std::string_view kUpdateTrayLanguage = "update_tray_language";

// Runs on a worker thread. Replies null once the new menu is on the tray, or at once when
// there is no tray yet; rejects with null when the menu could not be made or set (the tray
// keeps its previous menu), and with the invalid-arguments error when `lang` is missing or not
// a string.
void update_tray_language(shell::AppHandle& app, const shell::Command& command);

}  // namespace app
