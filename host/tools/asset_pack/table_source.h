// Writing the asset table as C++ source that compiles into the executable.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace asset_pack {

struct PackedEntry {
  std::string key;
  std::size_t rawSize = 0;            // for the comment only; the table does not carry it
  std::vector<std::uint8_t> stream;   // one Brotli stream
};

struct PackedTable {
  std::vector<PackedEntry> entries;   // in slot order
  std::vector<std::array<std::uint32_t, 2>> displacements;
  std::uint64_t hashKey = 0;
  std::vector<std::string> scriptHashes;
};

// A translation unit defining `const assets::AssetTable& assets::<functionName>()`.
std::string renderTableSource(const PackedTable& table, std::string_view functionName,
                              std::string_view origin);

// `text` as a C++ string literal (split over lines when long); every byte survives, whatever
// it is, because non-printable bytes become three-digit octal escapes.
std::string cppStringLiteral(std::string_view text, std::size_t indent = 4);

}  // namespace asset_pack
