#pragma once
// What a view's page may do to the view: where its frames may go (the shell's navigation
// policy), and no engine context menu (Back, Reload, Open Link), while the page still gets every
// mouse button's events.

#include <webkit2/webkit2.h>

namespace shell::gtk {

class GtkRuntime;

void guardNavigation(WebKitWebView* view, GtkRuntime& runtime);

}  // namespace shell::gtk
