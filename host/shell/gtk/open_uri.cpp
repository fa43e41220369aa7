/*
 * Runs the desktop's default-program launch on the main thread and waits for it, turning a failure
 * into a message, with or without a GError.
 */
#include <gio/gio.h>

#include "gtk_runtime.h"

namespace shell::gtk {

Result<void> GtkRuntime::openUriWithDefaultApp(const std::string& uri) {
  return onMainSync([&uri]() -> Result<void> {
    GError* error = nullptr;
    if (g_app_info_launch_default_for_uri(uri.c_str(), nullptr, &error)) return {};
    std::string message = error ? error->message : "no program to open it";
    g_clear_error(&error);
    return makeError("failed to open " + uri + ": " + message);
  });
}

}  // namespace shell::gtk
