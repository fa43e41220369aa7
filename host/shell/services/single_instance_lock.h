#pragma once
// One running instance per identifier, without a session bus: a lock file held with flock and
// a Unix socket next to it, both in a folder only this user can enter. A second start sends its
// working directory and arguments over the socket and gets one byte back.

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "../result.h"

namespace shell {

struct HandOver {
  std::string cwd;
  std::vector<std::string> args;  // joined with "|" on the wire
};

// Wire form: cwd, a NUL byte, the arguments joined with "|".
std::string encodeHandOver(const HandOver& handOver);
std::optional<HandOver> decodeHandOver(std::string_view message);

// $XDG_RUNTIME_DIR when it is a folder of ours with mode 0700, else /tmp/<identifier>-<uid>
// (created 0700, refused if it is a link or somebody else's).
Result<std::filesystem::path> instanceRuntimeDir(std::string_view identifier);

class InstanceLock {
 public:
  enum class Outcome {
    Primary,     // we hold the lock and serve the socket
    HandedOver,  // a running instance took the hand-over: this start should end with 0
    Ordinary,    // the lock stayed held and nobody answered: start without serving
  };

  // How long a start keeps trying while the lock is held but nobody answers: the running
  // instance may still be binding its socket, or be busy, or be ending (then we take the lock).
  static constexpr std::chrono::milliseconds kHandOverPatience{2000};

  // onHandOver runs on the lock's own listener thread, once per received hand-over. While
  // shuttingDown() is true a hand-over is refused (not acknowledged): the new start then waits
  // for the lock or starts on its own, instead of handing over to an instance that is ending.
  static Result<std::unique_ptr<InstanceLock>> start(
      const std::filesystem::path& dir, std::string_view name, const HandOver& ours,
      std::function<void(HandOver)> onHandOver,
      std::chrono::milliseconds patience = kHandOverPatience, std::function<bool()> shuttingDown = {});
  ~InstanceLock();  // stops serving, removes the socket and releases the lock

  Outcome outcome() const { return outcome_; }
  const std::filesystem::path& socketPath() const { return socketPath_; }

 private:
  InstanceLock() = default;
  void serve();

  Outcome outcome_ = Outcome::Ordinary;
  std::filesystem::path lockPath_, socketPath_;
  int lockFd_ = -1, listenFd_ = -1, wakeFds_[2] = {-1, -1};
  std::function<void(HandOver)> onHandOver_;
  std::function<bool()> shuttingDown_;
  std::thread listener_;
};

}  // namespace shell
