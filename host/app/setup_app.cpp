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
  // The handlers keep their own handle: they outlive this call.
  options.onMenuEvent = [app](const shell::MenuEvent& event) mutable { on_menu_event(app, event); };
  options.onTrayIconEvent = [app](const shell::TrayIconEvent& event) mutable {
    on_tray_icon_event(app, event);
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
    window->onEvent([app, w = *window](shell::WindowEvent& event) mutable {
      on_main_window_event(app, w, event);
    });
  }
  return {};
}

}  // namespace app
