#pragma once
// Lets WebKitWebDriver drive the application: automation sessions get the main window's view.

#include <webkit2/webkit2.h>

namespace shell::gtk {

class GtkRuntime;

void enableAutomation(GtkRuntime& runtime, WebKitWebContext* context);

}  // namespace shell::gtk
