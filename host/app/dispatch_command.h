#pragma once
// The one route from the page's application commands to host code.

#include "shell/app_handle.h"
#include "shell/command.h"

namespace app {

// true = handled (the command's reply is then settled by the handler).
bool dispatch_command(shell::AppHandle& app, shell::Command& command);

}  // namespace app
