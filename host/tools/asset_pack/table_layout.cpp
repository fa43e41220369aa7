/*
 * Builds a perfect hash layout. Each candidate hash key sorts the keys into buckets by one hash,
 * then gives each bucket a displacement pair that sends its keys to free, distinct slots.
 * findTableLayout draws candidate hash keys from a seeded generator and keeps the first one for
 * which every bucket fits.
 */
#include "table_layout.h"

#include <algorithm>
#include <numeric>

#include "perfect_hash.h"

namespace asset_pack {
namespace {

std::uint64_t splitMix64(std::uint64_t& state) {
  std::uint64_t z = (state += 0x9e3779b97f4a7c15ULL);
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
  return z ^ (z >> 31);
}

// Places the buckets largest first, each with the first (d1, d2) whose slots are all free.
std::optional<TableLayout> tryHashKey(const std::vector<std::string>& keys, std::uint64_t hashKey) {
  const std::size_t n = keys.size();
  // This is rounded-up division: 12 keys at 5 per displacement give 3 buckets.
  const std::size_t bucketCount = (n + kKeysPerDisplacement - 1) / kKeysPerDisplacement;
  std::vector<assets::KeyHashes> hashes;
  hashes.reserve(n);
  std::vector<std::vector<std::size_t>> buckets(bucketCount);
  for (std::size_t i = 0; i < n; ++i) {
    hashes.push_back(assets::hashAssetKey(hashKey, keys[i]));
    buckets[hashes.back().g % bucketCount].push_back(i);
  }
  std::vector<std::size_t> order(bucketCount);
  std::iota(order.begin(), order.end(), 0);
  // Large buckets go first, while most slots are still free. stable_sort keeps ties in
  // bucket-index order, so the layout is reproducible.
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return buckets[a].size() > buckets[b].size();
  });

  TableLayout layout{hashKey, std::vector<std::array<std::uint32_t, 2>>(bucketCount, {0, 0}),
                     std::vector<std::size_t>(n)};
  std::vector<bool> taken(n, false);
  // Marks the slots of the candidate being tried; a fresh generation per try avoids clearing.
  std::vector<std::uint64_t> triedIn(n, 0);
  std::uint64_t generation = 0;
  std::vector<std::size_t> candidate;

  for (std::size_t b : order) {
    const auto& bucket = buckets[b];
    if (bucket.empty()) continue;
    bool placed = false;
    for (std::uint32_t d1 = 0; d1 < n && !placed; ++d1) {
      for (std::uint32_t d2 = 0; d2 < n && !placed; ++d2) {
        ++generation;
        candidate.clear();
        bool fits = true;
        for (std::size_t key : bucket) {
          const std::size_t slot = assets::displace(hashes[key].f1, hashes[key].f2, d1, d2) % n;
          // A slot is refused if an earlier bucket already holds it, or if another key of this
          // same bucket already chose it under this pair.
          if (taken[slot] || triedIn[slot] == generation) {
            fits = false;
            break;
          }
          triedIn[slot] = generation;
          candidate.push_back(slot);
        }
        if (!fits) continue;
        for (std::size_t i = 0; i < bucket.size(); ++i) {
          taken[candidate[i]] = true;
          layout.slotOfKey[bucket[i]] = candidate[i];
        }
        layout.displacements[b] = {d1, d2};
        placed = true;
      }
    }
    // Every pair in the n-by-n range has failed, so this hash key is dropped and the caller draws
    // the next one.
    if (!placed) return std::nullopt;
  }
  return layout;
}

}  // namespace

std::optional<TableLayout> findTableLayout(const std::vector<std::string>& keys, std::uint64_t seed,
                                           int maxAttempts) {
  std::uint64_t state = seed;
  for (int attempt = 0; attempt < maxAttempts; ++attempt) {
    // Each attempt advances the shared state, so the sequence of hash keys, and with it the
    // layout, depends only on the seed.
    if (auto layout = tryHashKey(keys, splitMix64(state))) return layout;
  }
  return std::nullopt;
}

}  // namespace asset_pack
