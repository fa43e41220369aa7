#include "dispatch_command.h"

#include "update_tray_language.h"

namespace app {

bool dispatch_command(shell::AppHandle& app, shell::Command& command) {
  // Byte for byte: a name that differs in case or by a blank is not ours.
  if (command.name != kUpdateTrayLanguage) return false;
  // Numbered here, on the main thread, in the order the page made its calls.
  TrayLanguageCall call = nextTrayLanguageCall(app);
  app.spawnTask([app, command, call]() mutable { update_tray_language(app, command, call); });
  return true;
}

}  // namespace app
