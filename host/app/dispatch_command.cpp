#include "dispatch_command.h"

#include "page_language.h"
#include "update_tray_language.h"

namespace app {

bool dispatch_command(shell::AppHandle& app, shell::Command& command) {
  // Byte for byte: a name that differs in case or by a blank is not ours.
  if (command.name != kUpdateTrayLanguage) return false;
  // At once and in the page's order, not on the worker: a device chooser that the page opens
  // right after already speaks the new language. A bad `lang` is the task's to refuse.
  if (auto lang = command.args.find("lang"); lang != command.args.end() && lang->is_string()) {
    rememberPageLanguage(app, lang->get<std::string>());
  }
  // Numbered here, on the main thread, in the order the page made its calls.
  TrayLanguageCall call = nextTrayLanguageCall(app);
  app.spawnTask([app, command, call]() mutable { update_tray_language(app, command, call); });
  return true;
}

}  // namespace app
