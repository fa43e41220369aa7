#include "chooser_texts.h"

namespace app {

webhid::ChooserTexts chooserTextsFor(shell::UserLanguage language) {
  if (language == shell::UserLanguage::English) return webhid::ChooserTexts{};  // the HID service's own
  // The button labels as GTK's own Chinese translation writes them, with the same Alt keys.
  return webhid::ChooserTexts{"选择要连接的 HID 设备", "未找到兼容的 HID 设备", "取消(_C)", "确定(_O)"};
}

webhid::ChooserTexts deviceChooserTexts(shell::AppHandle& app) { return chooserTextsFor(app.drawable(pageLanguage(app))); }

}  // namespace app
