// The single-instance service: a second start hands over to the running one and ends with 0.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "../app_handle.h"
#include "services.h"
#include "single_instance_lock.h"

namespace shell {

namespace {

// A start that could not reach the running instance runs on its own, but never on the running
// one's local storage and device grants: it gets a private data folder that ends with it.
Result<std::filesystem::path> privateDataDir(const std::filesystem::path& runtimeDir,
                                             std::string_view identifier) {
  // mkdtemp replaces the trailing XXXXXX with a unique suffix and creates the folder with mode
  // 0700; `pattern` then holds the created path.
  std::string pattern = (runtimeDir / (std::string(identifier) + "-apart-XXXXXX")).string();
  if (!mkdtemp(pattern.data())) return makeError("cannot make a private data folder in " + runtimeDir.string());
  return std::filesystem::path(pattern);
}

}  // namespace

Result<Service> singleInstanceService(std::string name, SecondInstanceCallback onSecondInstance) {
  if (!isValidServiceName(name)) {
    return makeError("invalid service name \"" + name + "\"");
  }
  // The Service is copied when it is registered, so the setup and exit lambdas share the lock and
  // the private folder path through these shared pointers.
  auto lock = std::make_shared<std::unique_ptr<InstanceLock>>();
  auto apartDataDir = std::make_shared<std::filesystem::path>();
  Service service;
  service.name = std::move(name);
  service.setup = [lock, apartDataDir, onSecondInstance](AppHandle& app) -> Result<void> {
    auto dir = instanceRuntimeDir(app.context().identifier);
    if (!dir) return dir.error();
    // Our own working directory and command line, sent to a running instance if this start is not
    // the first.
    HandOver ours;
    std::error_code ec;
    ours.cwd = std::filesystem::current_path(ec).string();
    ours.args = app.shared().commandLine;
    AppHandle handle = app;
    auto started = InstanceLock::start(dir.value(), app.context().identifier, ours,
                                       [handle, onSecondInstance](HandOver received) mutable {
      handle.runOnMainThread([handle, onSecondInstance, received = std::move(received)]() mutable {
        if (onSecondInstance) onSecondInstance(handle, received.args, received.cwd);
      });
    }, InstanceLock::kHandOverPatience, [handle] { return handle.exitRequested(); });
    if (!started) return started.error();
    *lock = std::move(started).value();
    switch ((*lock)->outcome()) {
      case InstanceLock::Outcome::HandedOver:
        // Exits with code 0 once the running instance has taken our arguments.
        app.requestExit(0);
        break;
      case InstanceLock::Outcome::Ordinary: {
        auto apart = privateDataDir(dir.value(), app.context().identifier);
        if (!apart) return apart.error();
        *apartDataDir = apart.value();
        // Data goes to the private folder from then on, so this start does not share local storage
        // with the unresponsive holder.
        app.shared().dataDir = apart.value();
        app.shared().dataDirApart = true;
        std::fprintf(stderr,
                     "another instance holds the lock but does not answer; this one keeps its "
                     "data in %s until it ends\n",
                     apart.value().c_str());
        break;
      }
      case InstanceLock::Outcome::Primary:
        break;
    }
    return {};
  };
  // Resetting the lock stops the listener, removes the socket and frees the lock before the
  // private folder is deleted.
  service.exit = [lock, apartDataDir](AppHandle&) {
    lock->reset();
    if (!apartDataDir->empty()) {
      std::error_code ec;
      std::filesystem::remove_all(*apartDataDir, ec);
    }
  };
  return service;
}

}  // namespace shell
