// Asset tables built in a test, for cases the generated tables cannot show (broken streams).
#pragma once

#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "asset_table.h"
#include "compress.h"
#include "table_layout.h"

namespace assets::testing {

inline std::vector<std::uint8_t> bytesOf(std::string_view text) {
  return {text.begin(), text.end()};
}

inline std::vector<std::uint8_t> packed(std::string_view text) {
  return asset_pack::compressBrotli(bytesOf(text));
}

// Entries are given as (key, stored stream); the stream is taken as it is, broken or not.
class InMemoryTable {
 public:
  explicit InMemoryTable(std::vector<std::pair<std::string, std::vector<std::uint8_t>>> entries) {
    std::vector<std::string> keys;
    for (auto& e : entries) keys.push_back(e.first);
    auto layout = asset_pack::findTableLayout(keys);
    if (!layout) throw std::runtime_error("no layout");
    stored_.resize(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i)
      stored_[layout->slotOfKey[i]] = std::move(entries[i]);
    for (auto& [key, stream] : stored_) entries_.push_back({key, stream});
    displacements_ = layout->displacements;
    table_ = {entries_, displacements_, layout->hashKey, {}};
  }
  InMemoryTable(const InMemoryTable&) = delete;
  InMemoryTable& operator=(const InMemoryTable&) = delete;

  const AssetTable& table() const { return table_; }

 private:
  std::vector<std::pair<std::string, std::vector<std::uint8_t>>> stored_;
  std::vector<AssetEntry> entries_;
  std::vector<std::array<std::uint32_t, 2>> displacements_;
  AssetTable table_{};
};

}  // namespace assets::testing
