/*
 * Turns a key into its three placement numbers.
 */
#include "perfect_hash.h"

#include "siphash.h"

namespace assets {

KeyHashes hashAssetKey(std::uint64_t hashKey, std::string_view key) {
  const auto bytes = std::span(reinterpret_cast<const std::uint8_t*>(key.data()), key.size());
  const SipHash128 h = sipHash13_128(0, hashKey, bytes);
  // The first half gives g (high bits) and f1 (low bits); f2 takes the second half's low 32 bits.
  return {static_cast<std::uint32_t>(h.first >> 32), static_cast<std::uint32_t>(h.first),
          static_cast<std::uint32_t>(h.second)};
}

}  // namespace assets
