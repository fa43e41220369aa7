#include "gtk_window.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#ifdef GDK_WINDOWING_X11
#include <gdk/gdkx.h>
#endif

#include "gtk_runtime.h"
#include "load_report.h"
#include "shell/page_channel.h"
#include "webview.h"
#include "work_area.h"

namespace shell::gtk {

GtkWindowBackend::GtkWindowBackend(GtkRuntime& runtime, WindowConfig config)
    : runtime_(runtime), config_(std::move(config)), pageKey_(newPageKey()) {}

GtkWindowBackend::~GtkWindowBackend() = default;

namespace {

// Settings this platform cannot honour are named on standard error rather than taken silently.
void reportSettingsWithoutMeaning(const WindowConfig& config) {
  std::vector<std::string> unsupported;
  if (config.contentProtected) unsupported.push_back("contentProtected");
  if (config.dragDropEnabled) unsupported.push_back("dragDropEnabled (drops stay with the page)");
  if (config.useHttpsScheme) unsupported.push_back("useHttpsScheme (pages come from app://localhost)");
  if (config.incognito) unsupported.push_back("incognito (the web context is shared)");
  if (config.browserExtensionsEnabled) unsupported.push_back("browserExtensionsEnabled");
  if (!config.allowLinkPreview) unsupported.push_back("allowLinkPreview");
  std::vector<std::string> switches;
  enabledBrowserFeatures(config.additionalBrowserArgs, &switches);
  for (const auto& word : switches) unsupported.push_back("additionalBrowserArgs " + word);
  for (const auto& what : unsupported) {
    std::fprintf(stderr, "shell: window \"%s\": %s has no meaning with WebKitGTK; ignored\n", config.label.c_str(),
                 what.c_str());
  }
  if (!unsupported.empty()) std::fflush(stderr);
}

}  // namespace

void GtkWindowBackend::create(const AppContext& context) {
  reportSettingsWithoutMeaning(config_);
  window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  GtkWindow* window = GTK_WINDOW(window_);
  gtk_window_set_title(window, config_.title.c_str());
  gtk_window_set_role(window, config_.label.c_str());

  // The minimum wins over the requested size, and the window manager holds it.
  const WindowSize wanted = wantedSize();
  gtk_window_set_default_size(window, wanted.width, wanted.height);
  setSizeLimits({config_.minWidth.value_or(0), config_.minHeight.value_or(0)});

  gtk_window_set_resizable(window, config_.resizable);
  gtk_window_set_decorated(window, config_.decorations);
  gtk_window_set_deletable(window, config_.closable);
  gtk_window_set_keep_above(window, config_.alwaysOnTop);
  gtk_window_set_keep_below(window, config_.alwaysOnBottom);
  gtk_window_set_skip_taskbar_hint(window, config_.skipTaskbar);
  gtk_window_set_accept_focus(window, config_.focusable);
  if (config_.x && config_.y) {
    gtk_window_move(window, *config_.x, *config_.y);
  } else if (config_.center) {
    gtk_window_set_position(window, GTK_WIN_POS_CENTER);
  }

  const Icon& icon = context.defaultWindowIcon;
  if (icon.width && icon.height && icon.rgba.size() == std::size_t(icon.width) * icon.height * 4) {
    GdkPixbuf* borrowed = gdk_pixbuf_new_from_data(const_cast<guchar*>(icon.rgba.data()), GDK_COLORSPACE_RGB, TRUE, 8,
                                                   int(icon.width), int(icon.height),
                                                   int(icon.width * 4), nullptr, nullptr);
    GdkPixbuf* owned = gdk_pixbuf_copy(borrowed);
    gtk_window_set_icon(window, owned);
    g_object_unref(owned);
    g_object_unref(borrowed);
  }

  if (config_.transparent) {
    // Clear where the page is clear: an RGBA visual (where the screen has one) and no fill.
    if (GdkVisual* rgba = gdk_screen_get_rgba_visual(gtk_widget_get_screen(window_))) gtk_widget_set_visual(window_, rgba);
    gtk_widget_set_app_paintable(window_, TRUE);
  } else {
    paintBackground();
  }
  if (!config_.maximizable || !config_.minimizable) {
    g_signal_connect(window_, "realize", G_CALLBACK(+[](GtkWidget* widget, gpointer self) {
      const WindowConfig& config = static_cast<GtkWindowBackend*>(self)->config_;
      // With GDK_FUNC_ALL set, the other bits name the actions taken away.
      int functions = GDK_FUNC_ALL | (config.maximizable ? 0 : GDK_FUNC_MAXIMIZE) |
                      (config.minimizable ? 0 : GDK_FUNC_MINIMIZE);
      gdk_window_set_functions(gtk_widget_get_window(widget), static_cast<GdkWMFunction>(functions));
    }), this);
  }
  view_ = createWebView(runtime_, config_, context, this);
  paintViewBackground();
  reportFirstLoadWhenAsked(view_);
  gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));

  g_signal_connect(window_, "delete-event", G_CALLBACK(onDelete), this);
  g_signal_connect(window_, "focus-in-event", G_CALLBACK(onFocusIn), this);
  g_signal_connect(window_, "focus-out-event", G_CALLBACK(onFocusOut), this);
  g_signal_connect(window_, "configure-event", G_CALLBACK(onConfigure), this);
  g_signal_connect(window_, "destroy", G_CALLBACK(onDestroy), this);
  g_signal_connect(view_, "close", G_CALLBACK(onViewClose), this);
  g_signal_connect(window_, "map-event", G_CALLBACK(onFirstMap), this);

  if (config_.maximized) gtk_window_maximize(window);
  if (config_.fullscreen) gtk_window_fullscreen(window);
  // Before mapping, so that the window opens where it fits rather than jumping there.
  gtk_widget_realize(window_);
  fitIntoWorkArea(false);
  if (config_.visible) {
    gtk_widget_show_all(window_);
    if (config_.focus) gtk_window_present(window);
  } else {
    gtk_widget_show(GTK_WIDGET(view_));
  }
  loadStartPage(view_, config_.url);
}

WindowSize GtkWindowBackend::wantedSize() const {
  return {std::max(config_.width, config_.minWidth.value_or(0)), std::max(config_.height, config_.minHeight.value_or(0))};
}

void GtkWindowBackend::setSizeLimits(WindowSize minimum) {
  GdkGeometry hints{};
  int hintMask = 0;
  if (config_.minWidth || config_.minHeight) {
    hints.min_width = minimum.width;
    hints.min_height = minimum.height;
    hintMask |= GDK_HINT_MIN_SIZE;
  }
  if (config_.maxWidth || config_.maxHeight) {
    hints.max_width = config_.maxWidth.value_or(G_MAXINT16);
    hints.max_height = config_.maxHeight.value_or(G_MAXINT16);
    hintMask |= GDK_HINT_MAX_SIZE;
  }
  if (hintMask) gtk_window_set_geometry_hints(gtkWindow(), nullptr, &hints, static_cast<GdkWindowHints>(hintMask));
}

// On a screen whose work area cannot hold the window with its frame: the largest size that fits,
// centred, with a minimum no larger. Before mapping the frame is what the window manager says
// it will be; once mapped, the real one corrects that where the manager did not say.
void GtkWindowBackend::fitIntoWorkArea(bool mapped) {
  if (config_.maximized || config_.fullscreen) return;  // the window manager sizes those
  GdkWindow* gdk = gtk_widget_get_window(window_);
  if (!gdk) return;
  const ScreenRect area = mapped ? workAreaOfWindow(gdk) : workAreaForNewWindow(window_);
  if (area.width <= 0 || area.height <= 0) return;
  const WindowSize minimum{config_.minWidth.value_or(0), config_.minHeight.value_or(0)};
  const WindowFit fit = fitToWorkArea(wantedSize(), minimum, mapped ? currentFrame(gdk) : expectedFrame(gdk), area);
  if (fit.fits) return;
  if (mapped) {
    const ScreenRect outer = outerRect(gdk);
    const bool inside = outer.x >= area.x && outer.y >= area.y && outer.x + outer.width <= area.x + area.width &&
                        outer.y + outer.height <= area.y + area.height;
    if (inside) return;  // placed before mapping already
  }
  g_log("j7-shell", G_LOG_LEVEL_DEBUG, "window \"%s\" fitted to its monitor's work area of %d x %d %s: %d x %d",
        config_.label.c_str(), area.width, area.height, mapped ? "once mapped" : "before mapping", fit.size.width,
        fit.size.height);
  setSizeLimits(fit.minimum);
  if (mapped) {
    gtk_window_resize(gtkWindow(), fit.size.width, fit.size.height);
  } else {
    gtk_window_set_default_size(gtkWindow(), fit.size.width, fit.size.height);
  }
  if (!(config_.x && config_.y)) {
    gtk_window_set_position(gtkWindow(), GTK_WIN_POS_NONE);
    gtk_window_move(gtkWindow(), fit.x, fit.y);
  }
}

gboolean GtkWindowBackend::onFirstMap(GtkWidget* widget, GdkEvent*, gpointer self) {
  g_signal_handlers_disconnect_by_func(widget, reinterpret_cast<gpointer>(onFirstMap), self);
  static_cast<GtkWindowBackend*>(self)->fitIntoWorkArea(true);
  return FALSE;
}

// The window's own colour from its first frame: the X server fills the window with it when it is
// mapped (before GTK draws), GTK paints it behind the view, and the view shows it until the page
// paints. Without it the desktop's theme shows light grey for a second or two.
void GtkWindowBackend::paintBackground() {
  if (!config_.backgroundColor) return;
  GdkRGBA colour;
  if (!gdk_rgba_parse(&colour, config_.backgroundColor->c_str())) return;
  colour.alpha = 1.0;
  GtkCssProvider* css = gtk_css_provider_new();
  const std::string rule = "window { background-color: " + *config_.backgroundColor + "; }";
  if (gtk_css_provider_load_from_data(css, rule.c_str(), -1, nullptr)) {
    gtk_style_context_add_provider(gtk_widget_get_style_context(window_), GTK_STYLE_PROVIDER(css),
                                   GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  }
  g_object_unref(css);
  background_ = colour;
  g_signal_connect(window_, "realize", G_CALLBACK(+[](GtkWidget* widget, gpointer self) {
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    gdk_window_set_background_rgba(gtk_widget_get_window(widget), &static_cast<GtkWindowBackend*>(self)->background_);
    G_GNUC_END_IGNORE_DEPRECATIONS
  }), this);
}

void GtkWindowBackend::paintViewBackground() {
  if (!view_) return;
  if (config_.transparent) {
    GdkRGBA clear{0, 0, 0, 0};
    webkit_web_view_set_background_color(view_, &clear);
  } else if (config_.backgroundColor) {
    webkit_web_view_set_background_color(view_, &background_);
  }
}

void GtkWindowBackend::destroy() {
  if (window_) gtk_widget_destroy(window_);
}

Result<void> GtkWindowBackend::unminimize() {
  return runtime_.onMainSync([self = shared_from_this()]() -> Result<void> {
    if (!self->window_) return makeError("the window is gone");
    gtk_window_deiconify(self->gtkWindow());
    return {};
  });
}

Result<void> GtkWindowBackend::show() {
  return runtime_.onMainSync([self = shared_from_this()]() -> Result<void> {
    if (!self->window_) return makeError("the window is gone");
    gtk_widget_show(self->window_);
    // A window unmapped behind GTK's back (by the window manager) is still "visible" to GTK.
    if (GdkWindow* gdk = gtk_widget_get_window(self->window_)) gdk_window_show(gdk);
    return {};
  });
}

Result<void> GtkWindowBackend::setFocus() {
  return runtime_.onMainSync([self = shared_from_this()]() -> Result<void> {
    if (!self->window_) return makeError("the window is gone");
    guint32 timestamp = GDK_CURRENT_TIME;
#ifdef GDK_WINDOWING_X11
    // Window managers refuse focus requests without a real timestamp.
    GdkWindow* gdk = gtk_widget_get_window(self->window_);
    if (gdk && GDK_IS_X11_WINDOW(gdk)) timestamp = gdk_x11_get_server_time(gdk);
#endif
    gtk_window_present_with_time(self->gtkWindow(), timestamp);
    return {};
  });
}

Result<void> GtkWindowBackend::hide() {
  return runtime_.onMainSync([self = shared_from_this()]() -> Result<void> {
    if (!self->window_) return makeError("the window is gone");
    gtk_widget_hide(self->window_);
    return {};
  });
}

bool GtkWindowBackend::isVisible() {
  return runtime_.onMainSync([self = shared_from_this()] {
    if (!self->window_ || !gtk_widget_get_visible(self->window_)) return false;
    GdkWindow* gdk = gtk_widget_get_window(self->window_);
    return gdk != nullptr && gdk_window_is_visible(gdk);
  });
}

bool GtkWindowBackend::isMinimized() {
  return runtime_.onMainSync([self = shared_from_this()] {
    GdkWindow* gdk = self->window_ ? gtk_widget_get_window(self->window_) : nullptr;
    return gdk != nullptr && (gdk_window_get_state(gdk) & GDK_WINDOW_STATE_ICONIFIED) != 0;
  });
}

void GtkWindowBackend::onEvent(std::function<void(WindowEvent&)> handler) {
  std::lock_guard lock(handlersMutex_);
  handlers_.push_back(std::make_shared<std::function<void(WindowEvent&)>>(std::move(handler)));
}

WindowEvent GtkWindowBackend::emit(WindowEventKind kind) {
  decltype(handlers_) handlers;
  {
    std::lock_guard lock(handlersMutex_);
    handlers = handlers_;
  }
  WindowEvent event(kind);
  for (auto& handler : handlers) (*handler)(event);
  return event;
}

gboolean GtkWindowBackend::onDelete(GtkWidget*, GdkEvent*, gpointer self) {
  auto* window = static_cast<GtkWindowBackend*>(self);
  auto keepAlive = window->shared_from_this();
  // TRUE keeps the window; otherwise GTK destroys it.
  return window->emit(WindowEventKind::CloseRequested).closePrevented();
}

gboolean GtkWindowBackend::onFocusIn(GtkWidget*, GdkEvent*, gpointer self) {
  static_cast<GtkWindowBackend*>(self)->emit(WindowEventKind::Focused);
  return FALSE;
}

gboolean GtkWindowBackend::onFocusOut(GtkWidget*, GdkEvent*, gpointer self) {
  static_cast<GtkWindowBackend*>(self)->emit(WindowEventKind::Unfocused);
  return FALSE;
}

gboolean GtkWindowBackend::onConfigure(GtkWidget*, GdkEventConfigure* event, gpointer self) {
  auto* window = static_cast<GtkWindowBackend*>(self);
  if (event->x != window->lastX_ || event->y != window->lastY_) {
    window->lastX_ = event->x;
    window->lastY_ = event->y;
    window->emit(WindowEventKind::Moved);
  }
  if (event->width != window->lastWidth_ || event->height != window->lastHeight_) {
    window->lastWidth_ = event->width;
    window->lastHeight_ = event->height;
    window->emit(WindowEventKind::Resized);
  }
  return FALSE;
}

void GtkWindowBackend::onDestroy(GtkWidget*, gpointer self) {
  auto* window = static_cast<GtkWindowBackend*>(self);
  auto keepAlive = window->shared_from_this();
  window->emit(WindowEventKind::Destroyed);
  window->window_ = nullptr;
  window->view_ = nullptr;
  window->runtime_.windowDestroyed(window->config_.label);
}

void GtkWindowBackend::onViewClose(WebKitWebView*, gpointer self) {
  // The page's window.close() is a close request like the title bar's: the window's handlers may
  // keep the window, and only otherwise it goes with its view. Under automation the driver ends
  // its session this way, and the engine does not tell it from the page's, so the window goes.
  auto* window = static_cast<GtkWindowBackend*>(self);
  auto keepAlive = window->shared_from_this();
  if (!window->runtime_.automation() && window->emit(WindowEventKind::CloseRequested).closePrevented()) return;
  if (window->window_) gtk_widget_destroy(window->window_);
}

}  // namespace shell::gtk
