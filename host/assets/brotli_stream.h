// Unpacking one stored Brotli stream.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace assets {

// The unpacked bytes, or nothing when the input is not exactly one complete Brotli stream
// (corrupt, truncated, or followed by stray bytes).
std::optional<std::vector<std::uint8_t>> decodeBrotliStream(std::span<const std::uint8_t> stream);

}  // namespace assets
