/*
 * Decodes the embedded tray PNG into RGBA pixels with libpng's simplified API. setup_app uses
 * load_tray_icon as its tray-icon loader.
 */
#include "tray_icon.h"

#include <png.h>

#include <cstring>

#include "fault_injection.h"

namespace app {

std::optional<shell::RgbaImage> decodePngToRgba(std::span<const std::uint8_t> png) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, png.data(), png.size())) {
    png_image_free(&image);
    return std::nullopt;
  }
  // This is set after the header read, so libpng converts any colour type to 8-bit RGBA, and
  // PNG_IMAGE_SIZE then gives width×height×4 bytes (32×32 gives 4096).
  image.format = PNG_FORMAT_RGBA;
  shell::RgbaImage out;
  out.width = image.width;
  out.height = image.height;
  out.pixels.resize(PNG_IMAGE_SIZE(image));
  // A truncated or corrupt stream fails here; png_image_finish_read frees on failure.
  if (!png_image_finish_read(&image, nullptr, out.pixels.data(), 0, nullptr)) {
    png_image_free(&image);
    return std::nullopt;
  }
  return out;
}

std::optional<shell::RgbaImage> load_tray_icon() {
  auto png = trayIconPng();
  // Keeping only half the bytes makes a truncated stream, so the finish step fails.
  if (faultInjected("tray-icon")) png = png.first(png.size() / 2);
  return decodePngToRgba(png);
}

}  // namespace app
