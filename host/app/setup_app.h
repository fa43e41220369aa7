#pragma once
// The setup hook: runs once on the main thread after window "main" was created.

#include "shell/app_handle.h"
#include "shell/result.h"

namespace app {

shell::Result<void> setup_app(shell::AppHandle& app);

}  // namespace app
