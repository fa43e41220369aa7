#pragma once
// The application as its callbacks, commands and services see it. A cheap copyable handle;
// copies may be kept and used from any thread while the application runs.

#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app_context.h"
#include "chooser.h"
#include "file_dialog.h"
#include "state_store.h"
#include "user_language.h"
#include "window.h"

namespace shell {

class TaskPool;

// What a platform backend provides to the handle. Every method is safe from any thread.
class AppRuntime {
 public:
  virtual ~AppRuntime() = default;
  virtual std::optional<Window> getWindow(std::string_view label) = 0;
  virtual void requestExit(int code) = 0;
  // True once an exit was requested: the application is shutting down.
  virtual bool exitRequested() const { return false; }
  virtual void runOnMainThread(std::function<void()> fn) = 0;
  virtual void evalScript(std::string_view windowLabel, std::string js) = 0;
  // Native dialogs over window "main"; `done` runs on the main thread.
  virtual void showFileDialog(FileDialogRequest request, FileDialogDone done) = 0;
  virtual void chooseFromList(ListChooserTexts texts, std::vector<std::string> items,
                              std::function<void(std::optional<std::size_t>)> done) = 0;
  // Opens a URI with the desktop's default handler.
  virtual Result<void> openUriWithDefaultApp(const std::string& uri) = 0;
  // Whether the desktop's fonts draw Chinese, for the host's own dialogs.
  virtual bool drawsChinese() const { return true; }
};

// Everything the handles of one application share.
struct AppShared {
  AppContext context;
  std::vector<std::string> commandLine;  // the whole argv, program name first
  std::vector<std::string> args;  // command-line arguments after the shell's own flags
  std::filesystem::path dataDir;
  bool dataDirApart = false;  // dataDir is a private folder of this run, removed when it ends
  StateStore state;
  std::shared_ptr<TaskPool> tasks;
  std::shared_ptr<AppRuntime> runtime;
  std::mutex exitHooksMutex;
  std::vector<std::function<void()>> exitHooks;
};

class AppHandle {
 public:
  explicit AppHandle(std::shared_ptr<AppShared> shared) : shared_(std::move(shared)) {}

  std::optional<Window> getWindow(std::string_view label);
  // Ends the event loop; the process then exits with `code` after the exit steps ran.
  void requestExit(int code);
  // True once shutdown has begun (an exit was requested).
  bool exitRequested() const;
  void runOnMainThread(std::function<void()> fn);
  // Runs fn on a worker thread of the shell's task pool.
  void spawnTask(std::function<void()> fn);
  // Runs js in the page of that window (marshalled to the main thread; no-op if no such window).
  void evalScript(std::string_view windowLabel, std::string js);
  // Runs on the main thread when the application exits, before the services' exit steps.
  void addExitHook(std::function<void()> hook);
  // `language`, or English where the desktop has no font to draw it with in a native dialog.
  UserLanguage drawable(UserLanguage language) const;

  StateStore& state() { return shared_->state; }
  const AppContext& context() const { return shared_->context; }
  const std::vector<std::string>& args() const { return shared_->args; }
  // $XDG_DATA_HOME/<identifier> (~/.local/share/<identifier> when XDG_DATA_HOME is unset).
  std::filesystem::path dataDir() const { return shared_->dataDir; }

  // For backends and tests.
  AppShared& shared() { return *shared_; }
  // For handlers that the application itself keeps (in its state or its windows): holding a
  // handle there would keep the application alive through itself.
  std::weak_ptr<AppShared> weak() const { return shared_; }
  std::vector<std::function<void()>> takeExitHooks();

 private:
  std::shared_ptr<AppShared> shared_;
};

// $XDG_DATA_HOME/<identifier>, or <home>/.local/share/<identifier> (home from HOME or the user
// database); empty when there is no home folder at all.
std::filesystem::path userDataDir(std::string_view identifier);

}  // namespace shell
