#include "setup_app.h"

#include <cstdio>

#include "tray_handle.h"
#include "tray_handlers.h"
#include "tray_icon.h"
#include "tray_labels.h"
#include "tray_menu.h"

namespace app {

shell::Result<void> setup_app(shell::AppHandle& app) {
  return setupAppWith(app, SetupParts{shell::desktopTrayPlatform(), load_tray_icon});
}

shell::Result<void> setupAppWith(shell::AppHandle& app, const SetupParts& parts) {
  auto menu = makeQuitMenu(parts.tray, kDefaultQuitLabel);
  if (!menu) return menu.error();

  shell::TrayIconOptions options;
  options.tooltip = std::string(kTrayTooltip);
  options.menu = std::move(menu).value();
  // The icon lives in the application's state and the window in its runtime, so their handlers
  // reach the application through a weak handle: a strong one would keep it alive for ever.
  std::weak_ptr<shell::AppShared> weak = app.weak();
  options.onMenuEvent = [weak](const shell::MenuEvent& event) {
    if (auto shared = weak.lock()) {
      shell::AppHandle app(std::move(shared));
      on_menu_event(app, event);
    }
  };
  options.onTrayIconEvent = [weak](const shell::TrayIconEvent& event) {
    if (auto shared = weak.lock()) {
      shell::AppHandle app(std::move(shared));
      on_tray_icon_event(app, event);
    }
  };
  if (auto picture = parts.loadTrayIcon()) {
    options.icon = std::move(*picture);
  } else {
    std::fputs("⚠️ 无法加载图标 icons/favicon.png\n", stderr);
    std::fflush(stderr);
  }

  auto icon = parts.tray.createTrayIcon(std::move(options));
  if (!icon) return icon.error();
  app.state().manage(TrayHandle{std::move(icon).value(), &parts.tray});

  if (auto window = app.getWindow("main")) {
    // Looked up at each event: a copy of the window inside its own handler would keep it alive.
    window->onEvent([weak](shell::WindowEvent& event) {
      auto shared = weak.lock();
      if (!shared) return;
      shell::AppHandle app(std::move(shared));
      if (auto w = app.getWindow("main")) on_main_window_event(app, *w, event);
    });
  }
  return {};
}

}  // namespace app
