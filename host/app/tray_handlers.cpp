#include "tray_handlers.h"

#include "tray_handle.h"
#include "tray_menu.h"

namespace app {

// Failures of window operations are ignored throughout: each step is tried regardless.

void on_main_window_event(shell::AppHandle& app, shell::Window& window, shell::WindowEvent& event) {
  if (event.kind != shell::WindowEventKind::CloseRequested) return;
  event.preventClose();
  (void)window.hide();
  // Asked at each close: a tray host may start or go away while the program runs.
  auto* tray = app.state().tryGet<TrayHandle>();
  if (!tray || !tray->icon->isShown()) app.requestExit(0);
}

void on_tray_icon_event(shell::AppHandle& app, const shell::TrayIconEvent& event) {
  if (event.kind != shell::TrayIconEvent::Kind::Click ||
      event.button != shell::MouseButton::Left) {
    return;
  }
  auto window = app.getWindow("main");
  if (!window) return;
  (void)window->unminimize();
  (void)window->show();
  (void)window->setFocus();
}

void on_menu_event(shell::AppHandle& app, const shell::MenuEvent& event) {
  if (event.itemId == kQuitItemId) app.requestExit(0);
}

void on_second_instance(shell::AppHandle& app, std::vector<std::string>, std::string) {
  auto window = app.getWindow("main");
  if (!window) return;
  (void)window->show();
  (void)window->setFocus();
}

}  // namespace app
