/*
 * Builds the tray's one-item Quit menu through the platform, passing on the first step's error.
 */
#include "tray_menu.h"

#include <string>

namespace app {

shell::Result<shell::Menu> makeQuitMenu(shell::TrayPlatform& platform, std::string_view text) {
  auto item = platform.createMenuItem(std::string(kQuitItemId), std::string(text), true);
  // An item failure returns before any menu is made.
  if (!item) return item.error();
  std::vector<shell::MenuItem> items;
  items.push_back(std::move(item).value());
  return platform.createMenu(std::move(items));
}

}  // namespace app
