#pragma once
// The shell's page scripts, compiled in from scripts/*.js.

namespace shell::page_scripts {
extern const char* const channels;  // a function expression: call it with its config
extern const char* const context_menu;
extern const char* const core;
extern const char* const dialog;
extern const char* const fs;
extern const char* const immediate;
extern const char* const opener;
extern const char* const shell;
extern const char* const link_interceptor;
}  // namespace shell::page_scripts
