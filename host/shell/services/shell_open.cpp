// The shell-open service: http, https and mailto URLs go to the desktop's default program.
// Paths and anything else are refused: a page must never be able to start a program.
#include "../app_handle.h"
#include "services.h"
#include "open_url.h"
#include "url_policy.h"

namespace shell {

bool openWithDefaultApp(AppHandle& app, Command& cmd, const char* key,
                        std::initializer_list<std::string_view> schemes) {
  if (!cmd.args.is_object() || !cmd.args.contains(key) || !cmd.args[key].is_string()) {
    cmd.reply.reject(invalidArgsError(cmd.name, key, "expected a string"));
    return true;
  }
  std::string url = cmd.args[key].get<std::string>();
  if (!isOpenableUrl(url, schemes)) {
    cmd.reply.reject("refused to open \"" + url + "\": only http, https and mailto URLs are opened");
    return true;
  }
  auto runtime = app.shared().runtime;
  auto opened = runtime ? runtime->openUriWithDefaultApp(url) : Result<void>(makeError("no desktop"));
  if (opened) {
    cmd.reply.resolve(nullptr);
  } else {
    cmd.reply.reject(opened.error().message);
  }
  return true;
}

Service shellOpenService() {
  Service service;
  service.name = "shell";
  service.handle = [](AppHandle& app, std::string_view command, Command& cmd) {
    if (command != "open") return false;
    return openWithDefaultApp(app, cmd, "path", {"http", "https", "mailto"});
  };
  return service;
}

}  // namespace shell
