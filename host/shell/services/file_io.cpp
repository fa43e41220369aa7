/*
 * Does the file service's disk work with POSIX calls. readWholeFile reads a regular file into
 * memory under a size cap. replaceFile writes a temporary file beside the target, syncs it and
 * renames it over the target. FileDescriptor closes its descriptor on every early return, and
 * failure turns an errno value into a message that names the action and the path.
 */
#include "file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>
#include <string>

namespace shell {

namespace {

// The errno default is read at the call. Callers whose errno may have changed since the failure
// pass a saved value instead.
std::string failure(const char* what, const std::filesystem::path& path, int error = errno) {
  return std::string(what) + " " + path.string() + ": " + std::strerror(error);
}

class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() { if (fd_ >= 0) ::close(fd_); }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int get() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }
  // close(2) can report a delayed write error; it counts.
  int close() { int r = ::close(fd_); fd_ = -1; return r; }

 private:
  int fd_;
};

std::string randomSuffix() {
  // Each thread seeds its own engine once. Each suffix is 10 characters drawn from 36.
  static thread_local std::mt19937_64 engine{std::random_device{}()};
  static constexpr char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  std::string suffix;
  for (int i = 0; i < 10; ++i) suffix.push_back(kDigits[engine() % 36]);
  return suffix;
}

bool writeAll(int fd, std::string_view data) {
  while (!data.empty()) {
    ssize_t n = ::write(fd, data.data(), data.size());
    // An interrupted write is retried. A write of zero bytes is reported as EIO, so failure still
    // has an errno to name.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = EIO;
      return false;
    }
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

}  // namespace

Result<std::vector<std::uint8_t>> readWholeFile(const std::filesystem::path& path,
                                                std::uintmax_t maxBytes) {
  FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd) return makeError(failure("failed to open", path));
  struct stat st {};
  if (fstat(fd.get(), &st) != 0) return makeError(failure("failed to read", path));
  // Directories, devices and FIFOs are refused before any byte is read.
  if (!S_ISREG(st.st_mode)) return makeError("failed to read " + path.string() + ": not a regular file");
  // The size at open is checked first, so a 5 MiB file under the default 4 MiB cap fails here
  // without being read.
  if (static_cast<std::uintmax_t>(st.st_size) > maxBytes) {
    return makeError("file too large: " + path.string() + " has " + std::to_string(st.st_size) +
                     " bytes, at most " + std::to_string(maxBytes) + " can be read");
  }
  std::vector<std::uint8_t> bytes;
  bytes.reserve(static_cast<std::size_t>(st.st_size));
  std::uint8_t buffer[65536];
  for (;;) {
    ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return makeError(failure("failed to read", path));
    if (n == 0) break;
    // The file may grow while it is read: the cap holds for what is answered.
    if (bytes.size() + static_cast<std::size_t>(n) > maxBytes) {
      return makeError("file too large: " + path.string() + " grew beyond " + std::to_string(maxBytes) +
                       " bytes while it was read");
    }
    bytes.insert(bytes.end(), buffer, buffer + n);
  }
  return bytes;
}

Result<void> replaceFile(const std::filesystem::path& target, std::string_view data) {
  if (!target.has_filename()) return makeError("failed to write " + target.string() + ": not a file name");
  // A bare name such as "a.txt" has an empty parent, so "." is used.
  const std::filesystem::path folder = target.parent_path().empty() ? "." : target.parent_path();

  struct stat old {};
  // When stat fails the target counts as new, and the temporary file keeps mode 0666 less the
  // umask.
  const bool existed = ::stat(target.c_str(), &old) == 0;
  if (existed && !S_ISREG(old.st_mode)) {
    return makeError("failed to write " + target.string() + ": not a regular file");
  }

  // A hidden name in the same folder: rename(2) is atomic only within one file system.
  std::filesystem::path temp;
  int raw = -1;
  // Up to 8 names are tried. O_EXCL fails with EEXIST on a name clash, which is retried, and any
  // other error stops at once.
  for (int attempt = 0; attempt < 8 && raw < 0; ++attempt) {
    temp = folder / ("." + target.filename().string() + "." + randomSuffix() + ".tmp");
    raw = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (raw < 0 && errno != EEXIST) break;
  }
  if (raw < 0) return makeError(failure("failed to write", target));
  FileDescriptor fd(raw);

  auto abandon = [&](const char* what) {
    // errno is saved before unlink can overwrite it.
    int error = errno;
    ::unlink(temp.c_str());
    return makeError(failure(what, target, error));
  };
  // Only the permission bits of the old file are copied.
  if (existed && fchmod(fd.get(), old.st_mode & 07777) != 0) return abandon("failed to write");
  if (!writeAll(fd.get(), data)) return abandon("failed to write");
  if (fsync(fd.get()) != 0) return abandon("failed to write");
  if (fd.close() != 0) return abandon("failed to write");
  // The rename comes after the data is synced and closed, so the target holds either the old
  // content or all of the new content.
  if (::rename(temp.c_str(), target.c_str()) != 0) return abandon("failed to replace");

  // The rename itself must reach the disk too; a folder that cannot be synced loses nothing
  // that is not already written, so this is not reported.
  FileDescriptor dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir) fsync(dir.get());
  return {};
}

}  // namespace shell
