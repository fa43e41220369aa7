// SipHash with the 128-bit output, the hash the asset table's layout is built on.
#pragma once

#include <cstdint>
#include <span>

namespace assets {

struct SipHash128 {
  std::uint64_t first;   // first 64-bit half of the output
  std::uint64_t second;  // second 64-bit half
};

// SipHash-c-d with 128-bit output, keyed with the two 64-bit key halves (k0 = key bytes 0..7
// read little-endian, k1 = bytes 8..15). The table uses c = 1, d = 3.
SipHash128 sipHash128(int compressionRounds, int finalizationRounds, std::uint64_t k0,
                      std::uint64_t k1, std::span<const std::uint8_t> message);

inline SipHash128 sipHash13_128(std::uint64_t k0, std::uint64_t k1,
                                std::span<const std::uint8_t> message) {
  return sipHash128(1, 3, k0, k1, message);
}

}  // namespace assets
