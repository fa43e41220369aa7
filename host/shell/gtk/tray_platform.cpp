// The desktop's tray: a StatusNotifierItem where a watcher runs, else an XEmbed status icon.

#include <glib.h>

#include <string>

#include "shell/tray.h"
#include "tray_sni.h"
#include "tray_status_icon.h"

namespace shell {
namespace {

// Tries a StatusNotifierItem first and falls back to an XEmbed status icon.
class DesktopTrayPlatform final : public TrayPlatform {
 public:
  Result<MenuItem> createMenuItem(std::string id, std::string text, bool enabled) override {
    return makeMenuItem(std::move(id), std::move(text), enabled);
  }

  Result<Menu> createMenu(std::vector<MenuItem> items) override {
    return makeMenu(std::move(items));
  }

  Result<std::shared_ptr<TrayIcon>> createTrayIcon(TrayIconOptions options) override {
    // A caller-supplied id is kept as given; only an empty id gets a generated one.
    if (options.id.empty()) options.id = defaultId();
    auto sni = gtk::createStatusNotifierTray(options);
    // On failure, the reason is logged at debug level only and the fallback result is returned as
    // it is.
    if (sni) return sni;
    g_debug("tray: no StatusNotifierItem (%s), using an XEmbed status icon",
            sni.error().message.c_str());
    return gtk::createStatusIconTray(std::move(options));
  }

 private:
  // The program name, or "app" if it is unset, plus "-tray". From the second generated id on, a
  // counter is appended: "viewer-tray", then "viewer-tray-2". created_ counts only generated ids.
  std::string defaultId() {
    const char* program = g_get_prgname();
    std::string id = std::string(program && *program ? program : "app") + "-tray";
    if (++created_ > 1) id += "-" + std::to_string(created_);
    return id;
  }

  int created_ = 0;
};

}  // namespace

TrayPlatform& desktopTrayPlatform() {
  // One function-local instance, built on first use and shared by every caller.
  static DesktopTrayPlatform platform;
  return platform;
}

}  // namespace shell
