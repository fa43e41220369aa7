#pragma once
// The language the page last gave update_tray_language, for the host's own texts (the device
// chooser). Those come in Chinese and English; GTK's open and save dialogs follow the desktop.

#include <string_view>

#include "shell/app_handle.h"
#include "shell/user_language.h"

namespace app {

// Codes are read as the tray's Quit table reads them: the Chinese ones and every code the table
// does not know (the tray shows "退出" for those) are Chinese, the table's other languages English.
shell::UserLanguage hostLanguageFor(std::string_view languageCode);

// Safe from any thread; the dispatcher calls it on the main thread as the page's calls arrive,
// so the last one the page made wins.
void rememberPageLanguage(shell::AppHandle& app, std::string_view languageCode);

// Chinese, the UI's default, until the page has given a language.
shell::UserLanguage pageLanguage(shell::AppHandle& app);

}  // namespace app
