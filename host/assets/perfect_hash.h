// Where a key sits in the asset table. Shared by the lookup and by the build tool that lays
// the table out, so the two cannot drift apart.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

namespace assets {

struct KeyHashes {
  std::uint32_t g;   // picks the displacement pair
  std::uint32_t f1;  // multiplied by the pair's first number
  std::uint32_t f2;  // added to the pair's second number
};

// SipHash-1-3 (128-bit) of the key's bytes, keyed with k0 = 0 and k1 = hashKey.
KeyHashes hashAssetKey(std::uint64_t hashKey, std::string_view key);

// (d2 + f1 * d1 + f2) mod 2^32: the unsigned arithmetic wraps on purpose.
inline std::uint32_t displace(std::uint32_t f1, std::uint32_t f2, std::uint32_t d1,
                              std::uint32_t d2) {
  return d2 + f1 * d1 + f2;
}

// The slot of a key among `entryCount` entries. Both counts must be non-zero.
inline std::size_t slotOf(const KeyHashes& h,
                          std::span<const std::array<std::uint32_t, 2>> displacements,
                          std::size_t entryCount) {
  const auto& d = displacements[h.g % displacements.size()];
  return displace(h.f1, h.f2, d[0], d[1]) % entryCount;
}

}  // namespace assets
