// The single-instance service: a second start hands over to the running one and ends with 0.
#include <unistd.h>

#include "../app_handle.h"
#include "services.h"
#include "single_instance_lock.h"

namespace shell {

Result<Service> singleInstanceService(std::string name, SecondInstanceCallback onSecondInstance) {
  if (!isValidServiceName(name)) {
    return makeError("invalid service name \"" + name + "\"");
  }
  auto lock = std::make_shared<std::unique_ptr<InstanceLock>>();
  Service service;
  service.name = std::move(name);
  service.setup = [lock, onSecondInstance](AppHandle& app) -> Result<void> {
    auto dir = instanceRuntimeDir(app.context().identifier);
    if (!dir) return dir.error();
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
    });
    if (!started) return started.error();
    *lock = std::move(started).value();
    if ((*lock)->outcome() == InstanceLock::Outcome::HandedOver) app.requestExit(0);
    return {};
  };
  service.exit = [lock](AppHandle&) { lock->reset(); };
  return service;
}

}  // namespace shell
