#pragma once
// Shared by the shell-open service and the link opener: checks the URL in args[key] against the
// schemes and hands it to the desktop's default program; settles the reply. Always true.

#include <initializer_list>
#include <string_view>

#include "../command.h"

namespace shell {

class AppHandle;

bool openWithDefaultApp(AppHandle& app, Command& cmd, const char* key,
                        std::initializer_list<std::string_view> schemes);

}  // namespace shell
