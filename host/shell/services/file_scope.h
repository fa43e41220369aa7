#pragma once
// The paths the user picked in a dialog of this run: the only ones the file service touches.

#include <filesystem>
#include <mutex>
#include <set>

namespace shell {

class AppHandle;

class FileScope {
 public:
  void allow(const std::filesystem::path& path);
  // Absolute paths only; compared after resolving "..", "." and symbolic links.
  bool allows(const std::filesystem::path& path) const;

 private:
  static std::filesystem::path normal(const std::filesystem::path& path);
  mutable std::mutex mutex_;
  std::set<std::filesystem::path> allowed_;
};

// The application's one scope, kept in its state store.
FileScope& fileScope(AppHandle& app);

}  // namespace shell
