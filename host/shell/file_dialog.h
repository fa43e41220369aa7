#pragma once
// The native open and save dialogs, as the dialog service asks the backend for them.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace shell {

struct FileFilter {
  std::string name;                     // "JSON 文件"
  std::vector<std::string> extensions;  // without the dot: "json"
};

struct FileDialogRequest {
  enum class Kind { Open, Save } kind = Kind::Open;
  std::string title;
  std::optional<std::filesystem::path> defaultPath;  // a folder, a file name, or both
  std::vector<FileFilter> filters;
  bool multiple = false;   // Open only
  bool directory = false;  // Open only: pick folders
};

// The picked paths (one for Save), or nullopt when the user cancelled.
using FileDialogDone = std::function<void(std::optional<std::vector<std::filesystem::path>>)>;

}  // namespace shell
