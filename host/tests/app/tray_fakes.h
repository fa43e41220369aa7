/*
 * Recording doubles for the shell's window backend, application runtime and tray platform, plus
 * helpers that build an app around them and capture replies. FakeApp wires a FakeRuntime into an
 * AppShared and an AppHandle; FakeRuntime holds main-thread work until a test calls
 * runMainThreadQueue; FakeTrayPlatform creates items, menus and a FakeTrayIcon, with a flag per
 * step to make it fail. RecordedReply and makeCommand give commands whose answers can be read back
 * while worker threads may still be replying.
 */
#pragma once
// Stand-ins for the desktop: a window, the application runtime and the tray platform, each
// recording what the application asked of it.

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "shell/app_handle.h"
#include "shell/command.h"
#include "shell/tray.h"
#include "shell/window.h"

namespace tray_test {

class FakeWindow final : public shell::WindowBackend {
 public:
  std::vector<std::string> calls;
  // Holds operation names such as "show"; a listed operation is still recorded in calls before its
  // error is returned.
  std::set<std::string> failing;  // operations that report an error
  std::vector<std::function<void(shell::WindowEvent&)>> handlers;

  const std::string& label() const override { return label_; }
  shell::Result<void> unminimize() override { return record("unminimize"); }
  shell::Result<void> show() override { return record("show"); }
  shell::Result<void> setFocus() override { return record("setFocus"); }
  shell::Result<void> hide() override { return record("hide"); }
  // The window always reports itself visible and not minimized.
  bool isVisible() override { return true; }
  bool isMinimized() override { return false; }
  void onEvent(std::function<void(shell::WindowEvent&)> handler) override {
    handlers.push_back(std::move(handler));
  }

  // Delivers an event as the shell would; true if a handler prevented the close.
  bool deliver(shell::WindowEventKind kind) {
    shell::WindowEvent event(kind);
    // Every handler gets the same event, so a prevention by any one of them is reported.
    for (auto& handler : handlers) handler(event);
    return event.closePrevented();
  }

 private:
  shell::Result<void> record(const std::string& op) {
    calls.push_back(op);
    if (failing.count(op)) return shell::makeError(op + " failed");
    return {};
  }
  std::string label_ = "main";
};

class FakeRuntime final : public shell::AppRuntime {
 public:
  std::shared_ptr<FakeWindow> mainWindow;  // null: there is no window "main"
  std::vector<int> exitCodes;
  bool chineseFonts = true;  // the desktop has a font that draws Chinese

  std::optional<shell::Window> getWindow(std::string_view label) override {
    // Only the label "main" resolves, and only while mainWindow is set.
    if (label != "main" || !mainWindow) return std::nullopt;
    return shell::Window(mainWindow);
  }
  void requestExit(int code) override { exitCodes.push_back(code); }
  // Queued, so a test decides when "the main thread" runs them.
  void runOnMainThread(std::function<void()> fn) override {
    // Worker threads queue from pool threads, so the lock is needed; queuedFrom_ records each
    // caller's thread id alongside its task.
    std::lock_guard lock(mutex_);
    queued_.push_back(std::move(fn));
    queuedFrom_.push_back(std::this_thread::get_id());
  }
  void evalScript(std::string_view, std::string) override {}
  void showFileDialog(shell::FileDialogRequest, shell::FileDialogDone) override {}
  void chooseFromList(shell::ListChooserTexts, std::vector<std::string>,
                      std::function<void(std::optional<std::size_t>)>) override {}
  shell::Result<void> openUriWithDefaultApp(const std::string&) override { return {}; }
  bool drawsChinese() const override { return chineseFonts; }

  // Runs what was queued so far; returns how many ran.
  std::size_t runMainThreadQueue() {
    std::vector<std::function<void()>> batch;
    {
      std::lock_guard lock(mutex_);
      // The batch is swapped out under the lock and run outside it, so a task that queues more
      // work does not deadlock; that work waits for the next call.
      batch.swap(queued_);
    }
    for (auto& fn : batch) fn();
    return batch.size();
  }
  std::vector<std::thread::id> queuedFrom() {
    std::lock_guard lock(mutex_);
    // Returns a copy; queuedFrom_ is never cleared, so it lists every task ever queued, even those
    // already run.
    return queuedFrom_;
  }

 private:
  std::mutex mutex_;
  std::vector<std::function<void()>> queued_;
  std::vector<std::thread::id> queuedFrom_;
};

class FakeTrayIcon final : public shell::TrayIcon {
 public:
  explicit FakeTrayIcon(shell::TrayIconOptions options) : options(std::move(options)) {}
  shell::TrayIconOptions options;  // as created; options.menu follows setMenu
  bool failSetMenu = false;
  bool shown = true;  // a tray host shows it
  int setMenuCalls = 0;

  bool isShown() const override { return shown; }
  const std::string& id() const override { return options.id; }
  // Counts each attempt, refused ones included; a refused menu leaves options.menu as it was.
  shell::Result<void> setMenu(shell::Menu menu) override {
    ++setMenuCalls;
    if (failSetMenu) return shell::makeError("the tray refused the menu");
    options.menu = std::move(menu);
    return {};
  }
  // Expects options.menu to hold a menu.
  const shell::Menu& menu() const override { return *options.menu; }
  shell::Result<void> setTooltip(std::string tooltip) override {
    options.tooltip = std::move(tooltip);
    return {};
  }
};

class FakeTrayPlatform final : public shell::TrayPlatform {
 public:
  // Each flag makes its create step return an error.
  bool failItem = false, failMenu = false, failIcon = false;
  std::shared_ptr<FakeTrayIcon> icon;  // the last one created
  std::vector<std::string>* log = nullptr;  // when set: "item", "menu", "icon" per request

  shell::Result<shell::MenuItem> createMenuItem(std::string id, std::string text,
                                                bool enabled) override {
    // The step is logged before the failure check, so the log shows a failed attempt too.
    note("item");
    if (failItem) return shell::makeError("no menu item");
    return shell::MenuItem{std::move(id), std::move(text), enabled};
  }
  shell::Result<shell::Menu> createMenu(std::vector<shell::MenuItem> items) override {
    note("menu");
    if (failMenu) return shell::makeError("no menu");
    return shell::Menu{std::move(items)};
  }
  shell::Result<std::shared_ptr<shell::TrayIcon>> createTrayIcon(
      shell::TrayIconOptions options) override {
    note("icon");
    if (failIcon) return shell::makeError("no tray icon");
    // Each new icon replaces the pointer here; the previous icon stays alive for whoever still
    // holds it.
    icon = std::make_shared<FakeTrayIcon>(std::move(options));
    return std::shared_ptr<shell::TrayIcon>(icon);
  }

 private:
  void note(const char* step) {
    if (log) log->push_back(step);
  }
};

// One application with fake parts; tasks run inline unless a pool is given.
struct FakeApp {
  std::shared_ptr<FakeRuntime> runtime = std::make_shared<FakeRuntime>();
  // Members initialize in declaration order, so runtime exists when this runs, and shared points
  // at the same FakeRuntime the tests inspect.
  std::shared_ptr<shell::AppShared> shared = [this] {
    auto s = std::make_shared<shell::AppShared>();
    s->runtime = runtime;
    return s;
  }();
  // Declared after shared for the same ordering reason.
  shell::AppHandle handle{shared};
};

// A command whose reply is recorded.
struct RecordedReply {
  struct Outcome {
    bool ok;
    nlohmann::json value;
  };
  // The mutex and list sit behind shared pointers so each reply callback keeps them alive and
  // every copy of a RecordedReply records into the same list.
  std::shared_ptr<std::mutex> mutex = std::make_shared<std::mutex>();
  std::shared_ptr<std::vector<Outcome>> outcomes = std::make_shared<std::vector<Outcome>>();

  shell::Reply reply() const {
    return shell::Reply([m = mutex, o = outcomes](bool ok, nlohmann::json value) {
      std::lock_guard lock(*m);
      o->push_back({ok, std::move(value)});
    });
  }
  // Returns a copy taken under the lock, so a test can read it while workers may still be
  // replying.
  std::vector<Outcome> get() const {
    std::lock_guard lock(*mutex);
    return *outcomes;
  }
};

inline shell::Command makeCommand(std::string name, nlohmann::json args, shell::Reply reply) {
  shell::Command command;
  command.name = std::move(name);
  command.args = std::move(args);
  command.windowLabel = "main";
  command.pageUrl = "app://localhost/";
  command.reply = std::move(reply);
  return command;
}

}  // namespace tray_test
