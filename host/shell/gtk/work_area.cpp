/*
 * Finds where a window may go and how thick its frame is. The work-area functions pick a
 * GdkMonitor and turn its work area into a ScreenRect. expectedFrame asks an X11 window manager
 * for the frame before the window is mapped and polls for the answer, while currentFrame and
 * outerRect measure a mapped window from GDK's geometry.
 */
#include "work_area.h"

#include <algorithm>

#ifdef GDK_WINDOWING_X11
#include <X11/Xatom.h>
#include <gdk/gdkx.h>
#endif

namespace shell::gtk {

namespace {

// A null monitor gives the default ScreenRect, which is the empty result callers get when there is
// no monitor.
ScreenRect workAreaOf(GdkMonitor* monitor) {
  if (!monitor) return {};
  GdkRectangle area{};
  gdk_monitor_get_workarea(monitor, &area);
  return {area.x, area.y, area.width, area.height};
}

#ifdef GDK_WINDOWING_X11
// _NET_FRAME_EXTENTS (left, right, top, bottom) of an X window, in device pixels, if it is set.
bool readFrameExtents(Display* display, Window window, Atom property, long (&extents)[4]) {
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  const int status = XGetWindowProperty(display, window, property, 0, 4, False, XA_CARDINAL, &type, &format,
                                        &count, &after, &data);
  // Anything other than exactly four 32-bit CARDINALs counts as unset. Xlib returns 32-bit data as
  // an array of long, which is why it is copied as long.
  const bool found = status == Success && type == XA_CARDINAL && format == 32 && count == 4;
  if (found) std::copy_n(reinterpret_cast<long*>(data), 4, extents);
  if (data) XFree(data);
  return found;
}
#endif

}  // namespace

ScreenRect workAreaForNewWindow(GtkWidget* window) {
  GdkDisplay* display = gtk_widget_get_display(window);
  GdkMonitor* monitor = nullptr;
  GdkSeat* seat = gdk_display_get_default_seat(display);
  // Falls back from the monitor under the pointer to the primary monitor, then to the display's
  // first monitor.
  if (GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr) {
    int x = 0, y = 0;
    gdk_device_get_position(pointer, nullptr, &x, &y);
    monitor = gdk_display_get_monitor_at_point(display, x, y);
  }
  if (!monitor) monitor = gdk_display_get_primary_monitor(display);
  if (!monitor) monitor = gdk_display_get_monitor(display, 0);
  return workAreaOf(monitor);
}

ScreenRect workAreaOfWindow(GdkWindow* window) {
  return workAreaOf(gdk_display_get_monitor_at_window(gdk_window_get_display(window), window));
}

FrameExtents expectedFrame(GdkWindow* window) {
#ifdef GDK_WINDOWING_X11
  if (!GDK_IS_X11_WINDOW(window)) return {};
  GdkScreen* screen = gdk_window_get_screen(window);
  if (!gdk_x11_screen_supports_net_wm_hint(screen, gdk_atom_intern_static_string("_NET_REQUEST_FRAME_EXTENTS"))) {
    return {};
  }
  GdkDisplay* display = gdk_window_get_display(window);
  Display* xdisplay = GDK_DISPLAY_XDISPLAY(display);
  const Window xid = GDK_WINDOW_XID(window);
  XEvent request{};
  request.xclient.type = ClientMessage;
  request.xclient.window = xid;
  request.xclient.message_type = gdk_x11_get_xatom_by_name_for_display(display, "_NET_REQUEST_FRAME_EXTENTS");
  request.xclient.format = 32;
  XSendEvent(xdisplay, GDK_WINDOW_XID(gdk_screen_get_root_window(screen)), False,
             SubstructureRedirectMask | SubstructureNotifyMask, &request);
  const Atom property = gdk_x11_get_xatom_by_name_for_display(display, "_NET_FRAME_EXTENTS");
  // Extents of 4 at scale 2 become 2 window pixels. The scale is clamped to at least 1, so the
  // division never divides by zero.
  const int scale = std::max(1, gdk_window_get_scale_factor(window));
  // A manager that offers the request sets the property at once; wait a moment for it, no more
  // (the frame is looked at again once the window is mapped).
  for (int attempt = 0; attempt < 50; ++attempt) {
    // Flushes the request and takes in any reply before each read. Fifty attempts with 2 ms pauses
    // cap the wait near 100 ms.
    XSync(xdisplay, False);
    long extents[4] = {};
    if (readFrameExtents(xdisplay, xid, property, extents)) {
      return {int(extents[0]) / scale, int(extents[1]) / scale, int(extents[2]) / scale, int(extents[3]) / scale};
    }
    g_usleep(2000);
  }
#else
  (void)window;
#endif
  return {};
}

ScreenRect outerRect(GdkWindow* window) {
  GdkRectangle outer{};
  gdk_window_get_frame_extents(window, &outer);
  return {outer.x, outer.y, outer.width, outer.height};
}

FrameExtents currentFrame(GdkWindow* window) {
  const ScreenRect outer = outerRect(window);
  int x = 0, y = 0;
  gdk_window_get_origin(window, &x, &y);
  const int width = gdk_window_get_width(window), height = gdk_window_get_height(window);
  // Outer x 100, width 820, with origin x 105 and width 810, give left 5 and right 100+820-105-810
  // = 5.
  return {std::max(0, x - outer.x), std::max(0, outer.x + outer.width - x - width), std::max(0, y - outer.y),
          std::max(0, outer.y + outer.height - y - height)};
}

}  // namespace shell::gtk
