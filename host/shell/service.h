#pragma once
// A service (plugin) of the shell: a command namespace for the page ("plugin:<name>|<command>"),
// an optional document-start script, and steps that run when the application starts and exits.

#include <functional>
#include <string>
#include <string_view>

#include "command.h"
#include "result.h"

namespace shell {

class AppHandle;

struct Service {
  std::string name;  // "dialog", "fs", "opener", "shell", "single-instance"
  // Injected after the global API scripts, in service order (for example a click interceptor).
  std::string pageScript;
  // Runs while the application is built, before the event loop and before any window. An error
  // ends the start. A setup that calls requestExit ends the start cleanly with that code.
  std::function<Result<void>(AppHandle&)> setup;
  // Runs on the main thread when the application exits.
  std::function<void(AppHandle&)> exit;
  // Called on the main thread for a granted command of this service (the part after '|').
  // false = no such command (the shell then rejects with its not-found error).
  std::function<bool(AppHandle&, std::string_view command, Command&)> handle;
};

// Service names: lower-case letters, digits and '-', not empty, not starting with '-'.
bool isValidServiceName(std::string_view name);

}  // namespace shell
