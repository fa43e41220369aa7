#pragma once
// A tray (status area) icon with a tooltip, a picture, a menu and click/menu handlers.
// Everything here is used on the main thread only; callers on other threads go through
// AppHandle::runOnMainThread.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "menu.h"
#include "result.h"

namespace shell {

struct RgbaImage {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> pixels;  // width * height * 4 bytes, R G B A, rows top to bottom
};

enum class MouseButton { Left, Right, Middle };
enum class MouseButtonState { Down, Up };

struct TrayIconEvent {
  enum class Kind { Click, DoubleClick, Enter, Move, Leave };
  Kind kind = Kind::Click;
  MouseButton button = MouseButton::Left;
  MouseButtonState state = MouseButtonState::Up;
};

struct TrayIconOptions {
  std::string id;  // empty: the platform picks one
  std::string tooltip;
  std::optional<Menu> menu;
  bool menuOnLeftClick = true;     // where the platform lets the icon decide
  std::optional<RgbaImage> icon;   // none: the icon is shown without a picture
  std::function<void(const MenuEvent&)> onMenuEvent;
  std::function<void(const TrayIconEvent&)> onTrayIconEvent;
};

class TrayIcon {
 public:
  virtual ~TrayIcon() = default;
  virtual const std::string& id() const = 0;
  // Replaces the whole menu; on failure the previous menu stays.
  virtual Result<void> setMenu(Menu menu) = 0;
  virtual const Menu& menu() const = 0;
  virtual Result<void> setTooltip(std::string tooltip) = 0;
  // True while a tray host shows the icon; where no desktop tray runs, nobody can click it.
  virtual bool isShown() const = 0;
};

// Creates the native objects of the tray. A platform may refuse any step; callers report that.
class TrayPlatform {
 public:
  virtual ~TrayPlatform() = default;
  virtual Result<MenuItem> createMenuItem(std::string id, std::string text, bool enabled) = 0;
  virtual Result<Menu> createMenu(std::vector<MenuItem> items) = 0;
  virtual Result<std::shared_ptr<TrayIcon>> createTrayIcon(TrayIconOptions options) = 0;
};

// The tray of the desktop the program runs on (StatusNotifierItem over D-Bus where a
// watcher runs, an XEmbed status icon otherwise). Lives as long as the process.
TrayPlatform& desktopTrayPlatform();

}  // namespace shell
