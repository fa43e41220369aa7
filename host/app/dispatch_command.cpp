#include "dispatch_command.h"

namespace app {

bool dispatch_command(shell::AppHandle&, shell::Command&) { return false; }

}  // namespace app
