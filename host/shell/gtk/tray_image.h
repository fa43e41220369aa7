#pragma once
// Tray pictures in the forms GTK and StatusNotifierItem hosts take.

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cstdint>
#include <vector>

#include "shell/tray.h"

namespace shell::gtk {

// A new pixbuf holding a copy of the pixels; null if the image is empty or inconsistent.
GdkPixbuf* pixbufFromRgba(const RgbaImage& image);
GdkPixbuf* transparentPixbuf(int size);
// ARGB32 in network byte order, as the IconPixmap property of a StatusNotifierItem wants it.
std::vector<std::uint8_t> argb32BigEndian(const RgbaImage& image);
bool isConsistent(const RgbaImage& image);

}  // namespace shell::gtk
