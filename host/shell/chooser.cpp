/*
 * Hands the list dialog to the runtime; with no runtime, done runs at once on the caller's thread
 * with nullopt, as if the user cancelled.
 */
#include "chooser.h"

#include "app_handle.h"

namespace shell {

void chooseFromList(AppHandle& app, ListChooserTexts texts, std::vector<std::string> items,
                    std::function<void(std::optional<std::size_t>)> done) {
  auto runtime = app.shared().runtime;
  if (!runtime) {
    done(std::nullopt);
    return;
  }
  runtime->chooseFromList(std::move(texts), std::move(items), std::move(done));
}

}  // namespace shell
