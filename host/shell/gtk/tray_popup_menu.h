#pragma once
// A GtkMenu that mirrors a shell::Menu and reports the chosen item's id.

#include <gtk/gtk.h>

#include <functional>
#include <string>

#include "shell/menu.h"

namespace shell::gtk {

class TrayPopupMenu {
 public:
  explicit TrayPopupMenu(std::function<void(const std::string& itemId)> onChosen);
  ~TrayPopupMenu();
  TrayPopupMenu(const TrayPopupMenu&) = delete;
  TrayPopupMenu& operator=(const TrayPopupMenu&) = delete;

  // Replaces every entry; a menu that is open stays open and shows the new ones.
  void rebuild(const Menu& menu);
  // Opens at the pointer; `trigger` is the button event that asked for it (may be null).
  void popup(const GdkEvent* trigger);
  // Opens at a point of the screen, for requests that come without an input event (D-Bus).
  void popupAt(int x, int y);
  bool isOpen() const;

 private:
  static void onActivate(GtkMenuItem* item, gpointer self);

  std::function<void(const std::string&)> onChosen_;
  GtkWidget* menu_ = nullptr;
};

}  // namespace shell::gtk
