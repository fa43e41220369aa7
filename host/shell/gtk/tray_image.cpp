/*
 * Converts the shell's RGBA images into a GdkPixbuf for the GTK status icon and into ARGB bytes
 * for StatusNotifierItem hosts. Both converters first check the image with isConsistent and return
 * null or an empty vector if the check fails.
 */
#include "tray_image.h"

#include <algorithm>

namespace shell::gtk {

// Each side must be between 1 and 4096, with exactly four bytes per pixel. At 4096 a side fits in
// int for the casts below, and the byte count (67,108,864) is computed in size_t.
bool isConsistent(const RgbaImage& image) {
  constexpr std::uint32_t kMaxSide = 4096;  // far above any tray size; keeps the sums in range
  return image.width > 0 && image.height > 0 && image.width <= kMaxSide &&
         image.height <= kMaxSide &&
         image.pixels.size() == std::size_t{image.width} * image.height * 4;
}

GdkPixbuf* pixbufFromRgba(const RgbaImage& image) {
  if (!isConsistent(image)) return nullptr;
  GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, static_cast<int>(image.width),
                                     static_cast<int>(image.height));
  if (!pixbuf) return nullptr;
  // Pixbuf rows may be padded, so copy row by row.
  const int stride = gdk_pixbuf_get_rowstride(pixbuf);
  guchar* out = gdk_pixbuf_get_pixels(pixbuf);
  const std::size_t rowBytes = std::size_t{image.width} * 4;
  for (std::uint32_t y = 0; y < image.height; ++y) {
    // Source rows are packed at width*4 bytes, while destination rows start every stride bytes.
    std::copy_n(image.pixels.data() + y * rowBytes, rowBytes, out + std::size_t(y) * stride);
  }
  return pixbuf;
}

GdkPixbuf* transparentPixbuf(int size) {
  GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, size, size);
  // All zero bytes: fully transparent.
  if (pixbuf) gdk_pixbuf_fill(pixbuf, 0x00000000);
  return pixbuf;
}

std::vector<std::uint8_t> argb32BigEndian(const RgbaImage& image) {
  std::vector<std::uint8_t> out;
  if (!isConsistent(image)) return out;
  out.resize(image.pixels.size());
  // Turns each R,G,B,A pixel into A,R,G,B; for example, the bytes 10,20,30,255 become
  // 255,10,20,30.
  for (std::size_t i = 0; i < image.pixels.size(); i += 4) {
    out[i] = image.pixels[i + 3];
    out[i + 1] = image.pixels[i];
    out[i + 2] = image.pixels[i + 1];
    out[i + 3] = image.pixels[i + 2];
  }
  return out;
}

}  // namespace shell::gtk
