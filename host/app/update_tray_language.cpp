#include "update_tray_language.h"

#include <atomic>
#include <string>

#include "tray_handle.h"
#include "tray_labels.h"
#include "tray_menu.h"

namespace app {

namespace {

struct CallOrder {
  std::atomic<TrayLanguageCall> issued{0};
  TrayLanguageCall applied = 0;  // main thread only
};

CallOrder& callOrder(shell::AppHandle& app) {
  return app.state().obtain<CallOrder>();
}

}  // namespace

TrayLanguageCall nextTrayLanguageCall(shell::AppHandle& app) { return ++callOrder(app).issued; }

void update_tray_language(shell::AppHandle& app, const shell::Command& command, TrayLanguageCall call) {
  const auto lang = command.args.find("lang");
  if (lang == command.args.end()) {
    command.reply.reject(shell::invalidArgsError(
        kUpdateTrayLanguage, "lang", "command update_tray_language missing required key lang"));
    return;
  }
  if (!lang->is_string()) {
    command.reply.reject(shell::invalidArgsError(
        kUpdateTrayLanguage, "lang",
        std::string("invalid type: ") + lang->type_name() + ", expected a string"));
    return;
  }

  // The page may load before setup_app made the tray.
  auto* handle = app.state().tryGet<TrayHandle>();
  if (!handle) {
    command.reply.resolve(nullptr);
    return;
  }

  // Menus are native objects: make and set them on the main thread. Nothing here waits for
  // the main thread, so a worker is never stuck when the program ends meanwhile.
  CallOrder* order = &callOrder(app);
  app.runOnMainThread([tray = *handle, text = std::string(quitLabelFor(lang->get<std::string>())),
                       reply = command.reply, call, order] {
    if (call != kUnorderedCall) {
      if (call < order->applied) {
        reply.resolve(nullptr);  // a later call already set its menu
        return;
      }
      order->applied = call;
    }
    auto menu = makeQuitMenu(*tray.platform, text);
    if (!menu) {
      reply.rejectWith(nullptr);
      return;
    }
    if (auto set = tray.icon->setMenu(std::move(menu).value()); !set) {
      reply.rejectWith(nullptr);
      return;
    }
    reply.resolve(nullptr);
  });
}

}  // namespace app
