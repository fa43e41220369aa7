// Packing one file into one Brotli stream.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace asset_pack {

inline constexpr int kBestQuality = 11;

// Throws std::runtime_error if the encoder fails.
std::vector<std::uint8_t> compressBrotli(std::span<const std::uint8_t> bytes,
                                         int quality = kBestQuality);

}  // namespace asset_pack
