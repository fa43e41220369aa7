#pragma once
// Where a window can go on the desktop: the work area of its monitor (the screen less its
// panels) and the frame the window manager draws around it, in the window's own pixels.

#include <gtk/gtk.h>

#include "shell/window_fit.h"

namespace shell::gtk {

// The work area a new window opens in: on the monitor under the pointer, where GTK centres a
// window too. Empty without a monitor.
ScreenRect workAreaForNewWindow(GtkWidget* window);
// The work area of the monitor that shows most of a mapped window.
ScreenRect workAreaOfWindow(GdkWindow* window);

// Before the window is mapped: the frame the window manager says it will draw around it (X11:
// asked with _NET_REQUEST_FRAME_EXTENTS). None where the manager does not say.
FrameExtents expectedFrame(GdkWindow* window);
// Once mapped: the frame as it is.
FrameExtents currentFrame(GdkWindow* window);
// A mapped window's outer rectangle, frame included.
ScreenRect outerRect(GdkWindow* window);

}  // namespace shell::gtk
