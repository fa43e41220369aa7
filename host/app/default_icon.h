#pragma once
// The default window icon: the tray picture as raw RGBA pixels, converted when the program is
// built (tools/rgba_icon.cpp), so nothing is decoded at start.

#include "shell/app_context.h"

namespace app {

shell::Icon defaultWindowIcon();

}  // namespace app
