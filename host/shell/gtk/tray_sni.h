#pragma once
// A StatusNotifierItem of our own over GDBus, with a com.canonical.dbusmenu menu: the tray of
// KDE and most other current desktops. Left click = Activate, right click = the host's menu.

#include <memory>

#include "shell/tray.h"

namespace shell::gtk {

// Fails (and the caller falls back) when there is no session bus or no
// org.kde.StatusNotifierWatcher on it, or when the watcher refuses the item.
Result<std::shared_ptr<TrayIcon>> createStatusNotifierTray(TrayIconOptions options);

}  // namespace shell::gtk
