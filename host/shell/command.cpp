/*
 * Builds the shared rejection texts: notFoundError("foo") gives "Command foo not found", and
 * invalidArgsError("save", "path", "missing") gives "invalid args `path` for command `save`:
 * missing".
 */
#include "command.h"

namespace shell {

std::string notAllowedError(std::string_view command, std::string_view windowLabel) {
  return std::string(command) + " not allowed: no capability of window \"" +
         std::string(windowLabel) + "\" grants it to this page";
}

std::string notFoundError(std::string_view command) {
  return "Command " + std::string(command) + " not found";
}

std::string invalidArgsError(std::string_view command, std::string_view key, std::string_view why) {
  return "invalid args `" + std::string(key) + "` for command `" + std::string(command) +
         "`: " + std::string(why);
}

}  // namespace shell
