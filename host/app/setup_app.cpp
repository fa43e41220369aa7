#include "setup_app.h"

namespace app {

shell::Result<void> setup_app(shell::AppHandle&) { return {}; }

}  // namespace app
