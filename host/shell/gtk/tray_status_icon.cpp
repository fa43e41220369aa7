#include "tray_status_icon.h"

#include <X11/Xutil.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include "tray_image.h"
#include "tray_popup_menu.h"

// GtkStatusIcon is deprecated but remains the only XEmbed tray client in GTK 3.
G_GNUC_BEGIN_IGNORE_DEPRECATIONS

namespace shell::gtk {
namespace {

class StatusIconTray final : public TrayIcon {
 public:
  explicit StatusIconTray(TrayIconOptions options)
      : options_(std::move(options)),
        popup_([this](const std::string& itemId) {
          if (options_.onMenuEvent) options_.onMenuEvent(MenuEvent{itemId});
        }) {}

  ~StatusIconTray() override {
    if (icon_) {
      g_signal_handlers_disconnect_by_data(icon_, this);
      gtk_status_icon_set_visible(icon_, FALSE);
      g_object_unref(icon_);
    }
  }

  Result<void> start() {
    GdkPixbuf* picture = options_.icon ? pixbufFromRgba(*options_.icon) : nullptr;
    // Without a picture the icon keeps its slot (and its clicks) with a clear image.
    if (!picture) picture = transparentPixbuf(kBlankIconSize);
    if (!picture) return makeError("the tray icon picture could not be created");
    icon_ = gtk_status_icon_new_from_pixbuf(picture);
    g_object_unref(picture);
    if (!icon_) return makeError("the tray icon could not be created");
    setWindowClass();
    gtk_status_icon_set_title(icon_, options_.tooltip.c_str());
    gtk_status_icon_set_tooltip_text(icon_, options_.tooltip.c_str());
    popup_.rebuild(currentMenu());
    g_signal_connect(icon_, "button-press-event", G_CALLBACK(onButtonPress), this);
    g_signal_connect(icon_, "button-release-event", G_CALLBACK(onButtonRelease), this);
    gtk_status_icon_set_visible(icon_, TRUE);
    return {};
  }

  const std::string& id() const override { return options_.id; }

  Result<void> setMenu(Menu menu) override {
    options_.menu = std::move(menu);
    popup_.rebuild(*options_.menu);
    return {};
  }

  const Menu& menu() const override { return currentMenu(); }

  Result<void> setTooltip(std::string tooltip) override {
    options_.tooltip = std::move(tooltip);
    gtk_status_icon_set_title(icon_, options_.tooltip.c_str());
    gtk_status_icon_set_tooltip_text(icon_, options_.tooltip.c_str());
    return {};
  }

  // Embedded = an XEmbed tray manager took the icon (it embeds it again if one starts later).
  bool isShown() const override { return icon_ && gtk_status_icon_is_embedded(icon_); }

 private:
  static constexpr int kBlankIconSize = 22;

  // Names the icon's X window (WM_CLASS) after the tray id. gtk_status_icon_set_name would do
  // it by re-embedding an icon that is already shown, which trips a GDK assertion.
  void setWindowClass() {
    GdkDisplay* display = gdk_display_get_default();
    if (!display || !GDK_IS_X11_DISPLAY(display)) return;
    guint32 window = gtk_status_icon_get_x11_window_id(icon_);
    if (!window) return;
    std::string name = options_.id;
    XClassHint hint{name.data(), name.data()};
    XSetClassHint(GDK_DISPLAY_XDISPLAY(display), window, &hint);
  }

  const Menu& currentMenu() const {
    static const Menu kEmpty;
    return options_.menu ? *options_.menu : kEmpty;
  }

  static std::optional<MouseButton> buttonOf(const GdkEventButton* event) {
    switch (event->button) {
      case 1: return MouseButton::Left;
      case 2: return MouseButton::Middle;
      case 3: return MouseButton::Right;
      default: return std::nullopt;
    }
  }

  void report(TrayIconEvent::Kind kind, MouseButton button, MouseButtonState state) {
    if (options_.onTrayIconEvent) options_.onTrayIconEvent(TrayIconEvent{kind, button, state});
  }

  static gboolean onButtonPress(GtkStatusIcon*, GdkEventButton* event, gpointer data) {
    auto* self = static_cast<StatusIconTray*>(data);
    auto button = buttonOf(event);
    if (!button) return FALSE;
    if (event->type == GDK_2BUTTON_PRESS) {
      self->report(TrayIconEvent::Kind::DoubleClick, *button, MouseButtonState::Down);
      return TRUE;
    }
    if (event->type != GDK_BUTTON_PRESS) return TRUE;  // the third press of a triple click
    const bool opensMenu = *button == MouseButton::Right ||
                           (*button == MouseButton::Left && self->options_.menuOnLeftClick);
    // The handler may end the program or replace the menu; open what is current afterwards.
    self->report(TrayIconEvent::Kind::Click, *button, MouseButtonState::Down);
    if (opensMenu && !self->currentMenu().items.empty()) {
      self->popup_.popup(reinterpret_cast<const GdkEvent*>(event));
    }
    return TRUE;
  }

  static gboolean onButtonRelease(GtkStatusIcon*, GdkEventButton* event, gpointer data) {
    auto* self = static_cast<StatusIconTray*>(data);
    if (auto button = buttonOf(event)) {
      self->report(TrayIconEvent::Kind::Click, *button, MouseButtonState::Up);
    }
    return TRUE;
  }

  TrayIconOptions options_;
  TrayPopupMenu popup_;
  GtkStatusIcon* icon_ = nullptr;
};

}  // namespace

Result<std::shared_ptr<TrayIcon>> createStatusIconTray(TrayIconOptions options) {
  auto tray = std::make_shared<StatusIconTray>(std::move(options));
  if (auto started = tray->start(); !started) return started.error();
  return std::shared_ptr<TrayIcon>(std::move(tray));
}

}  // namespace shell::gtk

G_GNUC_END_IGNORE_DEPRECATIONS
