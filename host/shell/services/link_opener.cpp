// The link opener: its page script sends "_blank" (and Ctrl/Shift) link clicks to open_url.
#include "../app_handle.h"
#include "../page_scripts.h"
#include "open_url.h"
#include "services.h"

namespace shell {

Service linkOpenerService(bool interceptLinkClicks) {
  Service service;
  service.name = "opener";
  if (interceptLinkClicks) service.pageScript = page_scripts::link_interceptor;
  service.handle = [](AppHandle& app, std::string_view command, Command& cmd) {
    if (command != "open_url") return false;
    return openWithDefaultApp(app, cmd, "url", {"http", "https", "mailto", "tel"});
  };
  return service;
}

}  // namespace shell
