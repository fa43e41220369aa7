#pragma once
// The shell's check of a page command against the resolved grants.

#include <span>
#include <string_view>

#include "app_context.h"

namespace shell {

enum class CommandDecision {
  ServiceCommandAllowed,  // "plugin:..." and a grant covers this window and page
  NotAllowed,             // "plugin:..." without such a grant
  ApplicationCommand,     // the application's own command: needs no grant
};

// True for a page served by the shell itself: app://localhost with a path, query or nothing.
bool isLocalPageUrl(std::string_view url);

CommandDecision decideCommand(std::span<const Grant> grants, std::string_view command,
                              std::string_view windowLabel, std::string_view pageUrl);

}  // namespace shell
