#pragma once
// The setup hook: runs once on the main thread after window "main" was created. It makes the
// tray icon with its Quit menu and makes closing window "main" hide it.

#include <functional>
#include <optional>

#include "shell/app_handle.h"
#include "shell/result.h"
#include "shell/tray.h"

namespace app {

shell::Result<void> setup_app(shell::AppHandle& app);

// The same with its platform parts supplied, so tests can stand in for the desktop.
struct SetupParts {
  shell::TrayPlatform& tray;
  std::function<std::optional<shell::RgbaImage>()> loadTrayIcon;
};
shell::Result<void> setupAppWith(shell::AppHandle& app, const SetupParts& parts);

}  // namespace app
