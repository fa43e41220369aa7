#pragma once
// What the application does on window, tray, menu and second-start events. All run on the
// main thread.

#include <string>
#include <vector>

#include "shell/app_handle.h"
#include "shell/menu.h"
#include "shell/tray.h"
#include "shell/window.h"

namespace app {

// Window "main" is closed by hiding it: the program lives on in the tray. Where no tray shows
// the icon, nothing could bring the window back or quit: closing it then ends the program (0).
void on_main_window_event(shell::AppHandle& app, shell::Window& window, shell::WindowEvent& event);
// A left click (press or release) brings window "main" back.
void on_tray_icon_event(shell::AppHandle& app, const shell::TrayIconEvent& event);
// The "quit" entry ends the program with exit code 0.
void on_menu_event(shell::AppHandle& app, const shell::MenuEvent& event);
// A second start shows and focuses window "main" (it is not unminimized).
void on_second_instance(shell::AppHandle& app, std::vector<std::string> args, std::string cwd);

}  // namespace app
