#pragma once
// A native modal list dialog over window "main" (GTK in shell/gtk).

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace shell {

class AppHandle;

// Safe from any thread; `done` runs on the main thread with the chosen index, or nullopt when the
// user cancelled or closed the dialog.
void chooseFromList(AppHandle& app, std::string title, std::vector<std::string> items,
                    std::function<void(std::optional<std::size_t>)> done);

}  // namespace shell
