/*
 * AppHandle methods hand each call to the shared runtime or task pool when there is one, and
 * otherwise fall back quietly: no window, no exit, and tasks run inline. Exit hooks are collected
 * under a mutex and handed out once by takeExitHooks. userDataDir picks the data folder from
 * XDG_DATA_HOME or the home folder.
 */
#include "app_handle.h"

#include <cstdlib>

#include "data_folder.h"
#include "task_pool.h"

namespace shell {

std::optional<Window> AppHandle::getWindow(std::string_view label) {
  return shared_->runtime ? shared_->runtime->getWindow(label) : std::nullopt;
}

void AppHandle::requestExit(int code) {
  if (shared_->runtime) shared_->runtime->requestExit(code);
}

bool AppHandle::exitRequested() const { return shared_->runtime && shared_->runtime->exitRequested(); }

void AppHandle::runOnMainThread(std::function<void()> fn) {
  if (shared_->runtime) shared_->runtime->runOnMainThread(std::move(fn));
}

// Without a task pool, fn runs synchronously on the calling thread, so a caller cannot count on it
// leaving this thread.
void AppHandle::spawnTask(std::function<void()> fn) {
  if (shared_->tasks) {
    shared_->tasks->spawn(std::move(fn));
  } else {
    fn();
  }
}

void AppHandle::evalScript(std::string_view windowLabel, std::string js) {
  if (shared_->runtime) shared_->runtime->evalScript(windowLabel, std::move(js));
}

void AppHandle::addExitHook(std::function<void()> hook) {
  std::lock_guard lock(shared_->exitHooksMutex);
  shared_->exitHooks.push_back(std::move(hook));
}

UserLanguage AppHandle::drawable(UserLanguage language) const {
  // Only Chinese is checked, and with no runtime it counts as drawable; Chinese with a runtime
  // whose drawsChinese() is false yields English.
  const bool drawn = language != UserLanguage::Chinese || !shared_->runtime || shared_->runtime->drawsChinese();
  return drawn ? language : UserLanguage::English;
}

std::vector<std::function<void()>> AppHandle::takeExitHooks() {
  std::lock_guard lock(shared_->exitHooksMutex);
  // The exchange empties the list, so each hook is handed out once; a second call returns nothing
  // but hooks added since.
  return std::exchange(shared_->exitHooks, {});
}

std::filesystem::path userDataDir(std::string_view identifier) {
  const char* xdg = std::getenv("XDG_DATA_HOME");
  std::filesystem::path base;
  // Only an absolute XDG_DATA_HOME counts; a relative or empty one falls back to the home folder.
  // XDG_DATA_HOME=/data with identifier "x" gives /data/x.
  if (xdg && *xdg == '/') {
    base = xdg;
  } else {
    // Never a shared folder such as /tmp: without a home the data folder check refuses to start on one.
    std::filesystem::path home = homeDir();
    // The empty path reaches prepareDataFolder, which then plans a private folder for the run.
    if (home.empty()) return {};
    base = home / ".local" / "share";
  }
  return base / std::string(identifier);
}

}  // namespace shell
