/*
 * Keeps one running instance per name in a folder with a lock file and a Unix socket. `start`
 * loops on a non-blocking flock. The winner becomes Primary: it binds the socket and runs `serve`
 * on its own thread. Each loser sends its encoded hand-over to that socket and waits for a
 * one-byte acknowledgement, until `patience` runs out. The listener thread accepts one client at a
 * time, reads up to end of stream, acknowledges, then calls `onHandOver_`. The destructor wakes
 * that thread through a pipe, joins it, then closes the descriptors and releases the lock.
 */
#include "single_instance_lock.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>

namespace shell {

namespace {

// Limit on a received hand-over; a client that sends more is dropped without an acknowledgement.
constexpr std::size_t kMaxMessage = 1 << 20;
constexpr int kIoTimeoutMs = 3000;
// Pause between lock attempts while the holder does not answer; with the 2000 ms default patience,
// that makes about 40 tries.
constexpr std::chrono::milliseconds kRetryInterval{50};
// Many starts at once (a double click repeated, a session restoring itself) queue here.
constexpr int kListenBacklog = 64;

std::string systemError(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

// lstat rather than stat, so a symbolic link to a folder is not private; it also requires our uid
// and no group or other permission bits.
bool folderIsPrivate(const std::filesystem::path& dir) {
  struct stat st {};
  return lstat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == getuid() &&
         (st.st_mode & 077) == 0;
}

// 3000 ms gives 3 whole seconds. A stalled peer then fails a send or recv instead of blocking the
// waiting start or the listener thread forever.
void setTimeouts(int fd) {
  timeval tv{kIoTimeoutMs / 1000, 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
}

// Loops because send may write only part of the data. MSG_NOSIGNAL turns a closed peer into a
// failed send rather than SIGPIPE.
bool writeAll(int fd, std::string_view data) {
  while (!data.empty()) {
    ssize_t n = send(fd, data.data(), data.size(), MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

std::optional<sockaddr_un> socketAddress(const std::filesystem::path& path) {
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  // The address is zero-filled, and a path must leave at least one byte for the terminating NUL,
  // so a path of sizeof sun_path bytes or longer is refused.
  if (path.native().size() >= sizeof addr.sun_path) return std::nullopt;
  std::memcpy(addr.sun_path, path.c_str(), path.native().size());
  return addr;
}

// Sends the hand-over; true only when the running instance acknowledged it.
bool sendHandOver(const std::filesystem::path& socketPath, const HandOver& handOver) {
  auto addr = socketAddress(socketPath);
  if (!addr) return false;
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  setTimeouts(fd);
  // shutdown(SHUT_WR) gives the listener end-of-stream, which is how `serve` knows the message is
  // complete; without it both sides would wait for the timeout.
  bool ok = connect(fd, reinterpret_cast<const sockaddr*>(&*addr), sizeof *addr) == 0 &&
            writeAll(fd, encodeHandOver(handOver)) && shutdown(fd, SHUT_WR) == 0;
  char ack = 0;
  // Only the byte '1' counts as an answer; a refusal closes the socket, so recv returns 0.
  ok = ok && recv(fd, &ack, 1, 0) == 1 && ack == '1';
  close(fd);
  return ok;
}

}  // namespace

// For example, cwd "/home/u" with args {"a", "b"} becomes "/home/u", a NUL byte, then "a|b".
std::string encodeHandOver(const HandOver& handOver) {
  std::string message = handOver.cwd;
  message.push_back('\0');
  for (std::size_t i = 0; i < handOver.args.size(); ++i) {
    if (i) message.push_back('|');
    message += handOver.args[i];
  }
  return message;
}

// Refuses a message with no NUL, or with a second NUL among the arguments. A trailing '|' yields a
// final empty argument: "x|" decodes to {"x", ""}.
std::optional<HandOver> decodeHandOver(std::string_view message) {
  auto nul = message.find('\0');
  if (nul == std::string_view::npos) return std::nullopt;
  HandOver handOver{std::string(message.substr(0, nul)), {}};
  std::string_view joined = message.substr(nul + 1);
  if (joined.find('\0') != std::string_view::npos) return std::nullopt;
  while (!joined.empty()) {
    auto bar = joined.find('|');
    handOver.args.emplace_back(joined.substr(0, bar));
    if (bar == std::string_view::npos) break;
    joined.remove_prefix(bar + 1);
    if (joined.empty()) handOver.args.emplace_back();
  }
  return handOver;
}

// Only an absolute XDG_RUNTIME_DIR is taken. An existing fallback folder (EEXIST) is reused only
// if it passes the same privacy check.
Result<std::filesystem::path> instanceRuntimeDir(std::string_view identifier) {
  if (const char* xdg = std::getenv("XDG_RUNTIME_DIR"); xdg && *xdg == '/' && folderIsPrivate(xdg)) {
    return std::filesystem::path(xdg);
  }
  std::filesystem::path dir =
      std::filesystem::temp_directory_path() / (std::string(identifier) + "-" + std::to_string(getuid()));
  if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return makeError(systemError(dir.c_str()));
  if (!folderIsPrivate(dir)) {
    return makeError(dir.string() + " is not a private folder of this user; refusing to use it");
  }
  return dir;
}

Result<std::unique_ptr<InstanceLock>> InstanceLock::start(const std::filesystem::path& dir,
                                                          std::string_view name,
                                                          const HandOver& ours,
                                                          std::function<void(HandOver)> onHandOver,
                                                          std::chrono::milliseconds patience,
                                                          std::function<bool()> shuttingDown) {
  std::unique_ptr<InstanceLock> lock(new InstanceLock);
  lock->lockPath_ = dir / (std::string(name) + ".lock");
  lock->socketPath_ = dir / (std::string(name) + ".sock");
  lock->onHandOver_ = std::move(onHandOver);
  lock->shuttingDown_ = std::move(shuttingDown);
  // Checked before anything is created, so a losing start also reports a path that `bind` could
  // never use.
  if (!socketAddress(lock->socketPath_)) return makeError("socket path too long: " + lock->socketPath_.string());

  // O_NOFOLLOW refuses a lock path that is a symbolic link. The file is only a flock target and
  // stays on disk after the lock is released.
  lock->lockFd_ = open(lock->lockPath_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (lock->lockFd_ < 0) return makeError(systemError(lock->lockPath_.c_str()));

  // Held by another start: hand over, or wait for it to answer (or to end and free the lock).
  const auto deadline = std::chrono::steady_clock::now() + patience;
  // EINTR retries at once. EWOULDBLOCK means another process holds the lock, so this start tries a
  // hand-over, then sleeps and retries until the deadline.
  while (flock(lock->lockFd_, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    if (errno != EWOULDBLOCK) return makeError(systemError("flock"));
    const bool answered = sendHandOver(lock->socketPath_, ours);
    if (answered || std::chrono::steady_clock::now() >= deadline) {
      // A start that does not become Primary keeps no descriptors. Its lock object carries only
      // the outcome.
      close(lock->lockFd_);
      lock->lockFd_ = -1;
      lock->outcome_ = answered ? Outcome::HandedOver : Outcome::Ordinary;
      return lock;
    }
    std::this_thread::sleep_for(kRetryInterval);
  }

  // We hold the lock: a socket left by a crashed instance is stale.
  unlink(lock->socketPath_.c_str());
  lock->listenFd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (lock->listenFd_ < 0) return makeError(systemError("socket"));
  auto addr = *socketAddress(lock->socketPath_);
  // With umask 077 the socket file is created without group or other permissions. The old mask is
  // restored at once because the mask is process-wide.
  mode_t oldMask = umask(077);
  int bound = bind(lock->listenFd_, reinterpret_cast<const sockaddr*>(&addr), sizeof addr);
  umask(oldMask);
  if (bound != 0) return makeError(systemError(lock->socketPath_.c_str()));
  if (listen(lock->listenFd_, kListenBacklog) != 0) return makeError(systemError("listen"));
  // The read end is polled by `serve`, and the destructor writes to the write end to stop it.
  if (pipe2(lock->wakeFds_, O_CLOEXEC) != 0) return makeError(systemError("pipe"));

  lock->outcome_ = Outcome::Primary;
  // The thread gets a raw pointer; this is sound because the destructor joins it before any member
  // is destroyed.
  lock->listener_ = std::thread([raw = lock.get()] { raw->serve(); });
  return lock;
}

void InstanceLock::serve() {
  for (;;) {
    pollfd fds[2] = {{listenFd_, POLLIN, 0}, {wakeFds_[0], POLLIN, 0}};
    // Waits without a timeout on both the socket and the wake pipe; any other poll failure ends
    // the listener.
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    // Any event on the wake pipe ends the loop, even with clients still queued; those clients get
    // no acknowledgement.
    if (fds[1].revents) return;
    if (!(fds[0].revents & POLLIN)) continue;
    int fd = accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    // Only this user's own processes may hand over.
    ucred peer{};
    socklen_t len = sizeof peer;
    if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &len) != 0 || peer.uid != getuid()) {
      close(fd);
      continue;
    }
    setTimeouts(fd);
    std::string message;
    char buffer[4096];
    bool complete = false;
    while (message.size() <= kMaxMessage) {
      ssize_t n = recv(fd, buffer, sizeof buffer, 0);
      if (n < 0 && errno == EINTR) continue;
      // Only end of stream marks a message complete; a recv error, a timeout or more than
      // kMaxMessage bytes leave it incomplete, and it is dropped.
      if (n == 0) complete = true;
      if (n <= 0) break;
      message.append(buffer, static_cast<std::size_t>(n));
    }
    auto handOver = complete ? decodeHandOver(message) : std::nullopt;
    if (handOver && !(shuttingDown_ && shuttingDown_())) {
      // The acknowledgement is sent before the callback runs, so the new start can exit without
      // waiting for the callback.
      writeAll(fd, "1");
      if (onHandOver_) onHandOver_(std::move(*handOver));
    }
    close(fd);
  }
}

InstanceLock::~InstanceLock() {
  if (listener_.joinable()) {
    // The byte wakes the poll in `serve`. Joining before the descriptors close keeps the thread
    // off closed or reused descriptors.
    if (write(wakeFds_[1], "x", 1) < 0) {
      // The listener still ends when the pipe closes below.
    }
    listener_.join();
  }
  // The socket file is unlinked only by the instance that bound it, so an object that handed over
  // never removes the primary's socket.
  if (listenFd_ >= 0) {
    close(listenFd_);
    unlink(socketPath_.c_str());
  }
  for (int fd : wakeFds_) {
    if (fd >= 0) close(fd);
  }
  if (lockFd_ >= 0) {
    flock(lockFd_, LOCK_UN);
    close(lockFd_);
  }
}

}  // namespace shell
