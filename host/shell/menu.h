#pragma once
// Menus the shell can show natively (today: the tray menu). Items and menus are plain values;
// a platform creates them (see TrayPlatform) so that it can refuse what it cannot show.

#include <string>
#include <vector>

#include "result.h"

namespace shell {

struct MenuItem {
  std::string id;    // what the menu handler receives when the item is chosen
  std::string text;  // UTF-8, shown as is (no mnemonics)
  bool enabled = true;
};

struct Menu {
  std::vector<MenuItem> items;
};

// Delivered to a menu handler when the user chooses an enabled item.
struct MenuEvent {
  std::string itemId;
};

// Checks that make an item or a menu safe to hand to any native toolkit or D-Bus:
// a non-empty id, valid UTF-8 without NUL in id and text, ids unique within one menu.
Result<MenuItem> makeMenuItem(std::string id, std::string text, bool enabled);
Result<Menu> makeMenu(std::vector<MenuItem> items);

}  // namespace shell
