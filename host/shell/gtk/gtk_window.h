#pragma once
// One top-level GTK window holding one WebKit view, behind the shell's Window handle.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <memory>
#include <mutex>
#include <vector>

#include "shell/app_context.h"
#include "shell/window_fit.h"
#include "shell/window.h"

namespace shell::gtk {

class GtkRuntime;

class GtkWindowBackend : public WindowBackend, public std::enable_shared_from_this<GtkWindowBackend> {
 public:
  GtkWindowBackend(GtkRuntime& runtime, WindowConfig config);
  ~GtkWindowBackend() override;

  // Builds the GTK window and the view and starts loading the page (main thread).
  void create(const AppContext& context);
  void destroy();

  const std::string& label() const override { return config_.label; }
  Result<void> unminimize() override;
  Result<void> show() override;
  Result<void> setFocus() override;
  Result<void> hide() override;
  bool isVisible() override;
  bool isMinimized() override;
  void onEvent(std::function<void(WindowEvent&)> handler) override;

  GtkWindow* gtkWindow() const { return GTK_WINDOW(window_); }
  WebKitWebView* view() const { return view_; }
  // Tells the shell's own scripts in this view from everything else that posts to it.
  const std::string& pageKey() const { return pageKey_; }
  // Runs the handlers in order (main thread); returns the event after they saw it.
  WindowEvent emit(WindowEventKind kind);

 private:
  WindowSize wantedSize() const;
  void setSizeLimits(WindowSize minimum);
  void fitIntoWorkArea(bool mapped);
  static gboolean onFirstMap(GtkWidget*, GdkEvent*, gpointer self);
  void paintBackground();
  void paintViewBackground();
  static gboolean onDelete(GtkWidget*, GdkEvent*, gpointer self);
  static gboolean onFocusIn(GtkWidget*, GdkEvent*, gpointer self);
  static gboolean onFocusOut(GtkWidget*, GdkEvent*, gpointer self);
  static gboolean onConfigure(GtkWidget*, GdkEventConfigure*, gpointer self);
  static void onDestroy(GtkWidget*, gpointer self);
  static void onViewClose(WebKitWebView*, gpointer self);

  GtkRuntime& runtime_;
  WindowConfig config_;
  GtkWidget* window_ = nullptr;
  WebKitWebView* view_ = nullptr;
  std::string pageKey_;
  GdkRGBA background_{};
  int lastX_ = 0, lastY_ = 0, lastWidth_ = 0, lastHeight_ = 0;
  std::mutex handlersMutex_;
  std::vector<std::shared_ptr<std::function<void(WindowEvent&)>>> handlers_;
};

}  // namespace shell::gtk
