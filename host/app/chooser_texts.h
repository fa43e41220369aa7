#pragma once
// The device chooser's texts in the host's two languages.

#include "page_language.h"
#include "shell/app_handle.h"
#include "webhid/hid_service.h"

namespace app {

webhid::ChooserTexts chooserTextsFor(shell::UserLanguage language);

// In the language the page last gave, where the desktop has fonts for it (for the HID service,
// each time the chooser opens).
webhid::ChooserTexts deviceChooserTexts(shell::AppHandle& app);

}  // namespace app
