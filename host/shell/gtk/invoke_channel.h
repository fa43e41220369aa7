#pragma once
// Script messages with a reply, from the page to the host: the invoke channel "hostInvoke" and
// one channel per page extension.

#include <webkit2/webkit2.h>

#include "shell/page_extension.h"

namespace shell::gtk {

class GtkRuntime;
class GtkWindowBackend;

inline constexpr const char* kInvokeChannel = "hostInvoke";

void connectInvokeChannel(GtkRuntime& runtime, WebKitUserContentManager* manager, GtkWindowBackend* window);
void connectPageExtension(GtkRuntime& runtime, WebKitUserContentManager* manager,
                          GtkWindowBackend* window, const PageExtension& extension);

}  // namespace shell::gtk
