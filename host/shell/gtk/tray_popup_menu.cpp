#include "tray_popup_menu.h"

namespace shell::gtk {
namespace {
constexpr const char* kItemIdKey = "j7-menu-item-id";
}

TrayPopupMenu::TrayPopupMenu(std::function<void(const std::string&)> onChosen)
    : onChosen_(std::move(onChosen)) {}

TrayPopupMenu::~TrayPopupMenu() {
  if (menu_) gtk_widget_destroy(menu_);
}

void TrayPopupMenu::rebuild(const Menu& menu) {
  if (!menu_) menu_ = gtk_menu_new();
  GList* children = gtk_container_get_children(GTK_CONTAINER(menu_));
  // Entries are changed in place where they exist, so an open menu stays open and the entry
  // under the pointer stays selected while it is relabelled.
  GList* child = children;
  for (const auto& entry : menu.items) {
    GtkWidget* item = nullptr;
    if (child) {
      item = GTK_WIDGET(child->data);
      child = child->next;
      gtk_menu_item_set_label(GTK_MENU_ITEM(item), entry.text.c_str());
      gtk_menu_item_set_use_underline(GTK_MENU_ITEM(item), FALSE);
    } else {
      // new_with_label, not _with_mnemonic: the text is shown exactly as given.
      item = gtk_menu_item_new_with_label(entry.text.c_str());
      g_signal_connect(item, "activate", G_CALLBACK(onActivate), this);
      gtk_menu_shell_append(GTK_MENU_SHELL(menu_), item);
    }
    gtk_widget_set_sensitive(item, entry.enabled);
    g_object_set_data_full(G_OBJECT(item), kItemIdKey, g_strdup(entry.id.c_str()), g_free);
  }
  for (; child; child = child->next) gtk_widget_destroy(GTK_WIDGET(child->data));
  g_list_free(children);
  gtk_widget_show_all(menu_);
}

void TrayPopupMenu::popup(const GdkEvent* trigger) {
  if (!menu_) return;
  gtk_menu_popup_at_pointer(GTK_MENU(menu_), trigger);
}

void TrayPopupMenu::popupAt(int x, int y) {
  if (!menu_) return;
  GdkWindow* root = gdk_get_default_root_window();
  if (!root) return;
  // GTK wants an input event to take its grab from; make one for the pointer, now.
  GdkEvent* trigger = gdk_event_new(GDK_BUTTON_PRESS);
  trigger->button.window = GDK_WINDOW(g_object_ref(root));
  trigger->button.time = GDK_CURRENT_TIME;
  trigger->button.button = GDK_BUTTON_SECONDARY;
  if (GdkSeat* seat = gdk_display_get_default_seat(gdk_window_get_display(root))) {
    gdk_event_set_device(trigger, gdk_seat_get_pointer(seat));
  }
  const GdkRectangle point{x, y, 1, 1};
  gtk_menu_popup_at_rect(GTK_MENU(menu_), root, &point, GDK_GRAVITY_NORTH_WEST,
                         GDK_GRAVITY_NORTH_WEST, trigger);
  gdk_event_free(trigger);
}

bool TrayPopupMenu::isOpen() const { return menu_ && gtk_widget_get_mapped(menu_); }

void TrayPopupMenu::onActivate(GtkMenuItem* item, gpointer self) {
  auto* menu = static_cast<TrayPopupMenu*>(self);
  const auto* id = static_cast<const char*>(g_object_get_data(G_OBJECT(item), kItemIdKey));
  // Copy first: the handler may replace this menu (and destroy the item) while it runs.
  std::string itemId = id ? id : "";
  if (menu->onChosen_) menu->onChosen_(itemId);
}

}  // namespace shell::gtk
