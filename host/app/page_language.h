#pragma once
// The language the page last gave update_tray_language, for the host's own texts (the device
// chooser). Those come in Chinese and English; GTK's open and save dialogs follow the desktop.

#include <string_view>

#include "shell/app_handle.h"

namespace app {

enum class HostLanguage { Chinese, English };

// Codes are read as the tray's Quit table reads them: the Chinese ones and every code the table
// does not know (the tray shows "退出" for those) are Chinese, the table's other languages English.
HostLanguage hostLanguageFor(std::string_view languageCode);

// Safe from any thread; the dispatcher calls it on the main thread as the page's calls arrive,
// so the last one the page made wins.
void rememberPageLanguage(shell::AppHandle& app, std::string_view languageCode);

// Chinese, the UI's default, until the page has given a language.
HostLanguage pageLanguage(shell::AppHandle& app);

}  // namespace app
