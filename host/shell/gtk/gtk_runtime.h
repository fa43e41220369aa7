#pragma once
// The GTK 3 + WebKitGTK 4.1 runtime behind AppHandle: the main loop, the web context shared by
// the windows, the windows themselves, and marshalling from other threads to the main thread.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <atomic>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "shell/app_handle.h"
#include "shell/builder.h"
#include "shell/invoke_router.h"

namespace shell::gtk {

class GtkWindowBackend;

class GtkRuntime : public AppRuntime, public std::enable_shared_from_this<GtkRuntime> {
 public:
  GtkRuntime(BuilderConfig& config, bool automation);
  ~GtkRuntime() override;

  // AppRuntime
  std::optional<Window> getWindow(std::string_view label) override;
  void requestExit(int code) override;
  void runOnMainThread(std::function<void()> fn) override;
  void evalScript(std::string_view windowLabel, std::string js) override;
  void showFileDialog(FileDialogRequest request, FileDialogDone done) override;
  void chooseFromList(ListChooserTexts texts, std::vector<std::string> items,
                      std::function<void(std::optional<std::size_t>)> done) override;
  Result<void> openUriWithDefaultApp(const std::string& uri) override;
  bool drawsChinese() const override;

  // Called once by the application run; everything below runs on the main thread.
  void attach(std::shared_ptr<AppShared> shared);
  Result<void> initialise();           // GTK and the web context
  void createConfiguredWindows();      // every window whose create flag is set
  int runLoop();                       // returns the exit code
  void destroyWindows();
  // From now on nobody waits for the main thread (it is shutting down).
  void markLoopEnded() { loopEnded_ = true; }

  bool exitRequested() const override { return exitRequested_.load() || loopEnded_.load(); }
  // SIGTERM, SIGINT and SIGHUP end the program through the main loop, as Quit does, so the exit
  // steps run (lock, socket, private folders).
  void quitOnSignals();
  // A warning over window "main" that the user closes with its one button; it does not block
  // the loop.
  void showNotice(const std::string& title, const std::string& text, const std::string& button);
  int exitCode() const { return exitCode_.load(); }
  bool onMainThread() const { return std::this_thread::get_id() == mainThread_; }

  // Runs fn on the main thread and waits for it; a default value if the loop is gone.
  template <class F>
  auto onMainSync(F fn) -> decltype(fn()) {
    using R = decltype(fn());
    if (onMainThread()) return fn();
    auto task = std::make_shared<std::packaged_task<R()>>(std::move(fn));
    auto future = task->get_future();
    runOnMainThread([task] { (*task)(); });
    while (future.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready) {
      if (loopEnded_.load()) return R();
    }
    return future.get();
  }

  AppHandle handle() { return AppHandle(shared_.lock()); }
  WebKitWebContext* webContext() const { return webContext_; }
  const BuilderConfig& config() const { return config_; }
  const InvokeRouter& router() const { return *router_; }
  bool automation() const { return automation_; }
  GtkWindow* mainGtkWindow();
  std::shared_ptr<GtkWindowBackend> findWindow(std::string_view label);
  std::shared_ptr<GtkWindowBackend> findWindow(WebKitWebView* view);
  void windowDestroyed(const std::string& label);

 private:
  BuilderConfig& config_;
  bool automation_;
  std::weak_ptr<AppShared> shared_;
  std::unique_ptr<InvokeRouter> router_;
  std::thread::id mainThread_ = std::this_thread::get_id();
  GMainLoop* loop_ = nullptr;
  WebKitWebContext* webContext_ = nullptr;
  std::atomic<bool> exitRequested_{false}, loopEnded_{false};
  std::atomic<int> exitCode_{0};
  std::mutex windowsMutex_;
  std::map<std::string, std::shared_ptr<GtkWindowBackend>, std::less<>> windows_;
};

}  // namespace shell::gtk
