#pragma once
// The XEmbed tray icon (GtkStatusIcon), for X11 trays without a StatusNotifierWatcher.

#include <memory>

#include "shell/tray.h"

namespace shell::gtk {

Result<std::shared_ptr<TrayIcon>> createStatusIconTray(TrayIconOptions options);

}  // namespace shell::gtk
