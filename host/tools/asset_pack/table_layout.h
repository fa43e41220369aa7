// Searching a hash key and displacement pairs under which every key gets its own slot.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace asset_pack {

struct TableLayout {
  std::uint64_t hashKey = 0;
  std::vector<std::array<std::uint32_t, 2>> displacements;
  std::vector<std::size_t> slotOfKey;  // slotOfKey[i] = slot of keys[i]
};

// One displacement pair per this many keys, on average.
inline constexpr std::size_t kKeysPerDisplacement = 5;

// Tries hash keys drawn from a fixed pseudo-random sequence (so a build is reproducible)
// until one admits a collision-free layout of the keys into exactly keys.size() slots.
// Nothing when no key in `maxAttempts` works (in practice only for duplicate keys).
std::optional<TableLayout> findTableLayout(const std::vector<std::string>& keys,
                                           std::uint64_t seed = 0x6a37'0b1e'a55e'7ab1ULL,
                                           int maxAttempts = 1000);

}  // namespace asset_pack
