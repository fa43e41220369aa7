#pragma once
// The WebKit view of a window: page scripts at document start, the invoke channel, the page
// extensions' channels, settings, and the start page.

#include <webkit2/webkit2.h>

#include "shell/app_context.h"

namespace shell::gtk {

class GtkRuntime;
class GtkWindowBackend;

WebKitWebView* createWebView(GtkRuntime& runtime, const WindowConfig& config,
                             const AppContext& context, GtkWindowBackend* window);

// "index.html" -> app://localhost/index.html; an absolute URL is loaded as it is.
void loadStartPage(WebKitWebView* view, const std::string& url);

// The origin the shell serves its pages from.
inline constexpr const char* kLocalOrigin = "app://localhost";

}  // namespace shell::gtk
