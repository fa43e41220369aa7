// Builder::run with the GTK backend: services, GTK, the loop, window "main", the setup hook,
// and the exit steps.
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "gtk_runtime.h"
#include "shell/builder.h"
#include "shell/task_pool.h"

namespace shell {

namespace {

constexpr std::string_view kAutomationFlag = "--automation";

std::size_t workerCount() {
  unsigned n = std::thread::hardware_concurrency();
  return n < 2 ? 2 : n > 4 ? 4 : n;
}

}  // namespace

Result<void> Builder::run(AppContext context) {
  bool automation = false;
  auto shared = std::make_shared<AppShared>();
  shared->commandLine = config_.commandLine;
  for (std::size_t i = 1; i < config_.commandLine.size(); ++i) {
    if (config_.commandLine[i] == kAutomationFlag) {
      automation = true;
    } else {
      shared->args.push_back(config_.commandLine[i]);
    }
  }
  shared->dataDir = userDataDir(context.identifier);
  shared->context = std::move(context);
  auto runtime = std::make_shared<gtk::GtkRuntime>(config_, automation);
  shared->runtime = runtime;
  shared->tasks = std::make_shared<TaskPool>(workerCount());
  runtime->attach(shared);
  AppHandle app(shared);

  // Exit steps of the services that were set up, in reverse order, then the process ends.
  std::vector<Service*> started;
  auto finish = [&](int code) {
    runtime->markLoopEnded();
    for (auto& hook : app.takeExitHooks()) hook();
    runtime->destroyWindows();
    for (auto it = started.rbegin(); it != started.rend(); ++it) {
      if ((*it)->exit) (*it)->exit(app);
    }
    shared->tasks.reset();
    std::fflush(stdout);
    std::fflush(stderr);
    std::exit(code);
  };

  for (auto& service : config_.services) {
    if (service.setup) {
      auto ready = service.setup(app);
      if (!ready) {
        for (auto it = started.rbegin(); it != started.rend(); ++it) {
          if ((*it)->exit) (*it)->exit(app);
        }
        return makeError("service \"" + service.name + "\" failed to start: " + ready.error().message);
      }
    }
    started.push_back(&service);
    // A service may end the start here (the single instance after a hand-over).
    if (runtime->exitRequested()) finish(runtime->exitCode());
  }

  if (auto ready = runtime->initialise(); !ready) {
    for (auto it = started.rbegin(); it != started.rend(); ++it) {
      if ((*it)->exit) (*it)->exit(app);
    }
    return ready.error();
  }

  // When the loop is ready: the configured windows, then the setup hook.
  runtime->runOnMainThread([&] {
    runtime->createConfiguredWindows();
    if (config_.setup) {
      auto ready = config_.setup(app);
      if (!ready) {
        std::fprintf(stderr, "Failed to setup app: %s\n", ready.error().message.c_str());
        finish(101);
      }
    }
  });
  finish(runtime->runLoop());
  return {};  // not reached: finish ends the process
}

}  // namespace shell
