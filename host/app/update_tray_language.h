#pragma once
// update_tray_language {lang}: gives the tray's Quit entry the text of the UI's language.

#include <cstdint>

#include "shell/app_handle.h"
#include "shell/command.h"

namespace app {

inline constexpr std::string_view kUpdateTrayLanguage = "update_tray_language";

// The page's calls in the order it made them, numbered by the dispatcher on the main thread as
// they arrive. The calls then race through the workers; a call that reaches the main thread
// after a later one changed nothing, so two quick language changes end in the last language.
using TrayLanguageCall = std::uint64_t;
inline constexpr TrayLanguageCall kUnorderedCall = 0;  // always applied
TrayLanguageCall nextTrayLanguageCall(shell::AppHandle& app);

// Runs on a worker thread. Replies null once the new menu is on the tray, or at once when
// there is no tray yet; rejects with null when the menu could not be made or set (the tray
// keeps its previous menu), and with the invalid-arguments error when `lang` is missing or not
// a string. A call older than the last one applied replies null and leaves the newer menu.
void update_tray_language(shell::AppHandle& app, const shell::Command& command,
                          TrayLanguageCall call = kUnorderedCall);

}  // namespace app
