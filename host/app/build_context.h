#pragma once
// The application's whole configuration, built once on the context thread.

#include "shell/app_context.h"

namespace app {

inline constexpr const char* kIdentifier = "com.administrator.KORVELINEJ7QXT";
inline constexpr const char* kProductName = "KORVELINE J7";
inline constexpr const char* kPageBackground = "#1a202c";

// Throws when a permission identifier is not valid: the context thread then fails.
shell::AppContext build_context();

}  // namespace app
