#pragma once
// A cheap, copyable handle to one webview window. Every operation is safe to call from any
// thread: it is carried out on the main thread (queries block until the main thread answered).

#include <functional>
#include <memory>
#include <string>

#include "result.h"

namespace shell {

enum class WindowEventKind { CloseRequested, Focused, Unfocused, Moved, Resized, Destroyed };

class WindowEvent {
 public:
  explicit WindowEvent(WindowEventKind kind) : kind(kind) {}
  WindowEventKind kind;

  // Only meaningful for CloseRequested: keeps the window open.
  void preventClose() { closePrevented_ = true; }
  bool closePrevented() const { return closePrevented_; }

 private:
  bool closePrevented_ = false;
};

// What a backend implements for one window; Window forwards to it.
class WindowBackend {
 public:
  virtual ~WindowBackend() = default;
  virtual const std::string& label() const = 0;
  virtual Result<void> unminimize() = 0;
  virtual Result<void> show() = 0;
  virtual Result<void> setFocus() = 0;
  virtual Result<void> hide() = 0;
  virtual bool isVisible() = 0;
  virtual bool isMinimized() = 0;
  virtual void onEvent(std::function<void(WindowEvent&)> handler) = 0;
};

class Window {
 public:
  explicit Window(std::shared_ptr<WindowBackend> backend) : backend_(std::move(backend)) {}

  const std::string& label() const { return backend_->label(); }
  Result<void> unminimize() { return backend_->unminimize(); }
  Result<void> show() { return backend_->show(); }
  Result<void> setFocus() { return backend_->setFocus(); }
  Result<void> hide() { return backend_->hide(); }
  bool isVisible() { return backend_->isVisible(); }
  bool isMinimized() { return backend_->isMinimized(); }
  // Handlers run on the main thread, in the order they were added.
  void onEvent(std::function<void(WindowEvent&)> handler) { backend_->onEvent(std::move(handler)); }

 private:
  std::shared_ptr<WindowBackend> backend_;
};

}  // namespace shell
