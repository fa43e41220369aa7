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
// With J7_TEST_BROKEN_TRAY_ICON=1 in the environment a truncated copy of the PNG is decoded
// instead, so that tests of the real program can see the undecodable-picture path.
std::optional<shell::RgbaImage> load_tray_icon();

}  // namespace app
