#pragma once
// The paths the user picked in a dialog of this run: the only ones the file service touches.
// A path picked in an Open dialog may be read; only a path picked in a Save dialog may be
// written (and read back).

#include <filesystem>
#include <map>
#include <mutex>

namespace shell {

class AppHandle;

enum class FileAccess { Read, Write };

class FileScope {
 public:
  void allow(const std::filesystem::path& path, FileAccess access);
  // Absolute paths only; compared after resolving "..", "." and symbolic links.
  bool allows(const std::filesystem::path& path, FileAccess access) const;
  // The form the check compared: what a write should replace (a link's target, not the link).
  static std::filesystem::path normal(const std::filesystem::path& path);

 private:
  mutable std::mutex mutex_;
  std::map<std::filesystem::path, FileAccess> allowed_;  // Write includes Read
};

// The application's one scope, kept in its state store.
FileScope& fileScope(AppHandle& app);

}  // namespace shell
