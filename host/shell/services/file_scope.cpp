#include "file_scope.h"

#include "../app_handle.h"

namespace shell {

std::filesystem::path FileScope::normal(const std::filesystem::path& path) {
  std::error_code ec;
  auto resolved = std::filesystem::weakly_canonical(path, ec);
  return ec ? path.lexically_normal() : resolved;
}

void FileScope::allow(const std::filesystem::path& path, FileAccess access) {
  if (!path.is_absolute()) return;
  std::lock_guard lock(mutex_);
  auto [it, added] = allowed_.emplace(normal(path), access);
  // A later Save pick of a file opened before makes it writable; an Open pick never narrows.
  if (!added && access == FileAccess::Write) it->second = FileAccess::Write;
}

bool FileScope::allows(const std::filesystem::path& path, FileAccess access) const {
  // The system would cut a path at a NUL byte: what is checked must be what is opened.
  if (!path.is_absolute() || path.native().find('\0') != std::string::npos) return false;
  auto wanted = normal(path);
  std::lock_guard lock(mutex_);
  auto it = allowed_.find(wanted);
  return it != allowed_.end() && (access == FileAccess::Read || it->second == FileAccess::Write);
}

FileScope& fileScope(AppHandle& app) {
  return app.state().obtain<FileScope>();
}

}  // namespace shell
