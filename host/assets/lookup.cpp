/*
 * Finds a key: hash to one slot, compare the stored key, unpack the entry.
 */
#include "asset_table.h"
#include "brotli_stream.h"
#include "perfect_hash.h"

namespace assets {

std::optional<std::vector<std::uint8_t>> lookupAsset(const AssetTable& table, std::string_view key) {
  if (table.entries.empty() || table.displacements.empty()) return std::nullopt;
  const std::size_t slot =
      slotOf(hashAssetKey(table.hashKey, key), table.displacements, table.entries.size());
  const AssetEntry& entry = table.entries[slot];
  // Absent keys also land on a slot, so the key must match.
  if (entry.key != key) return std::nullopt;
  return decodeBrotliStream(entry.data);
}

}  // namespace assets
