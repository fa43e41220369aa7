#pragma once
// The tray icon as the application keeps it in the shell's application-state store.

#include <memory>

#include "shell/tray.h"

namespace app {

// Set once by setup_app and never changed; the icon itself is used on the main thread only.
struct TrayHandle {
  std::shared_ptr<shell::TrayIcon> icon;
  shell::TrayPlatform* platform = nullptr;  // makes the menus that replace the icon's menu
};

}  // namespace app
