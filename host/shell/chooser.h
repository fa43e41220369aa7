#pragma once
// A native modal list dialog over window "main" (GTK in shell/gtk).

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace shell {

class AppHandle;

// The dialog's own words, in whatever language the caller speaks. An underscore in a button's
// label marks the letter of its Alt key ("_OK", "确定(_O)").
struct ListChooserTexts {
  std::string title;
  std::string cancelLabel;
  std::string acceptLabel;
};

// Safe from any thread; `done` runs on the main thread with the chosen index, or nullopt when the
// user cancelled or closed the dialog.
void chooseFromList(AppHandle& app, ListChooserTexts texts, std::vector<std::string> items,
                    std::function<void(std::optional<std::size_t>)> done);

}  // namespace shell
