// Builder::run with the GTK backend: services, GTK, the loop, window "main", the setup hook,
// and the exit steps.
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>

#include "engine_processes.h"
#include "gtk_runtime.h"
#include "shell/builder.h"
#include "shell/data_folder.h"
#include "shell/services/single_instance_lock.h"
#include "shell/user_language.h"
#include "shell/task_pool.h"

namespace shell {

namespace {

constexpr std::string_view kAutomationFlag = "--automation";

// A dialog in the words of one language.
struct Notice {
  std::string title, text, button;
};

// Checks the data folder before the engine opens it (see data_folder.h); says on standard error
// (in English, for logs) what was wrong or put back. Gives the dialog for the user, if any, in
// the language the page last used, else the system's.
Result<std::optional<Notice>> checkDataFolder(AppHandle& app, std::filesystem::path& removeAtExit) {
  AppShared& shared = app.shared();
  if (shared.dataDirApart) return std::optional<Notice>();  // already a private folder of this run
  auto runtimeDir = instanceRuntimeDir(shared.context.identifier);
  auto plan = prepareDataFolder(shared.dataDir, runtimeDir ? runtimeDir.value() : std::filesystem::temp_directory_path(),
                                shared.context.identifier);
  if (!plan.restored.empty()) std::fprintf(stderr, "data folder: %s\n", plan.restored.english.c_str());
  if (!plan.problem.empty()) {
    if (plan.dir.empty()) return makeError(plan.problem.english + " (and no private folder could be made for this run)");
    std::fprintf(stderr, "data folder: %s (this run: %s)\n", plan.problem.english.c_str(), plan.dir.c_str());
    shared.dataDir = plan.dir;
    shared.dataDirApart = true;
    removeAtExit = plan.dir;
  }
  std::fflush(stderr);
  auto notice = dataFolderNotice(plan);
  if (!notice) return std::optional<Notice>();
  // Told before any window exists: the desktop's fonts decide whether Chinese can be drawn.
  const UserLanguage language = app.drawable(chooseUserLanguage(plan.pageLanguage));
  return std::optional<Notice>(Notice{notice->title.in(language), notice->text.in(language), kNoticeButton.in(language)});
}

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
  runtime->quitOnSignals();
  AppHandle app(shared);
  std::filesystem::path privateDataDir;

  // Exit steps of the services that were set up, in reverse order, then the process ends.
  std::vector<Service*> started;
  auto finish = [&](int code) {
    runtime->markLoopEnded();
    for (auto& hook : app.takeExitHooks()) hook();
    runtime->destroyWindows();
    // A private data folder is removed below; the engine's processes must not write into it
    // after that (they would make it again).
    if (shared->dataDirApart) gtk::endEngineProcesses(2000);
    for (auto it = started.rbegin(); it != started.rend(); ++it) {
      if ((*it)->exit) (*it)->exit(app);
    }
    shared->tasks.reset();
    if (!privateDataDir.empty()) {
      std::error_code ec;
      std::filesystem::remove_all(privateDataDir, ec);
    }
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

  auto checked = checkDataFolder(app, privateDataDir);
  if (!checked) {
    for (auto it = started.rbegin(); it != started.rend(); ++it) {
      if ((*it)->exit) (*it)->exit(app);
    }
    return checked.error();
  }
  const std::optional<Notice> dataNotice = checked.value();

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
    if (dataNotice) runtime->showNotice(dataNotice->title, dataNotice->text, dataNotice->button);
  });
  finish(runtime->runLoop());
  return {};  // not reached: finish ends the process
}

}  // namespace shell
