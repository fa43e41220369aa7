#pragma once
// The tray picture: a PNG compiled into the program, decoded when the tray is made.

#include <cstdint>
#include <optional>
#include <span>

#include "shell/tray.h"

namespace app {

// The compiled-in PNG (icons/favicon.png, drawn from icons/tray.svg).
std::span<const std::uint8_t> trayIconPng();

// Decodes a PNG of any colour type and depth to 8-bit RGBA. Any error gives nullopt.
std::optional<shell::RgbaImage> decodePngToRgba(std::span<const std::uint8_t> png);

// The tray picture as RGBA pixels (128 x 128), or nullopt when it cannot be decoded.
// The test build of the program decodes a truncated copy instead with J7_FAULT=tray-icon.
std::optional<shell::RgbaImage> load_tray_icon();

}  // namespace app
