// Prints the embedded asset table's size and how long resolving and unpacking its entries
// takes. Run by bench/assets.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "asset_table.h"

namespace {

using Clock = std::chrono::steady_clock;

double millisecondsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

int main() {
  const assets::AssetTable& table = assets::embeddedAssetTable();

  std::size_t packed = 0, raw = 0;
  for (const auto& e : table.entries) {
    packed += e.data.size();
    raw += assets::lookupAsset(table, e.key).value_or(std::vector<std::uint8_t>{}).size();
  }
  std::printf("asset table: %zu entries, %zu displacement pairs, %zu script hashes\n",
              table.entries.size(), table.displacements.size(), table.scriptHashes.size());
  std::printf("asset table size: %zu bytes compressed, %zu bytes raw (%.1f %%)\n", packed, raw,
              raw ? 100.0 * packed / raw : 0.0);

  // What the UI's own font (the glyph subsets under fonts/) adds to the table.
  std::size_t fontEntries = 0, fontPacked = 0;
  for (const auto& e : table.entries) {
    const std::string_view key = e.key;
    if (key.starts_with("/fonts/")) {
      ++fontEntries;
      fontPacked += e.data.size();
    }
  }
  std::printf("of it the UI's font: %zu entries, %zu bytes (%.1f %% of the compressed table)\n",
              fontEntries, fontPacked, packed ? 100.0 * fontPacked / packed : 0.0);

  constexpr int kRounds = 15;
  std::vector<double> everyEntry, fallbacks;
  std::size_t sink = 0;
  for (int round = 0; round < kRounds; ++round) {
    auto start = Clock::now();
    for (const auto& e : table.entries) {
      const auto answer = assets::resolveAssetRequest(table, e.key);
      sink += answer.bytes.size() + assets::assetContentType(answer.path, answer.bytes).size();
    }
    everyEntry.push_back(millisecondsSince(start));

    // Paths that walk the fallback chain: a page without extension, and a miss.
    start = Clock::now();
    for (const char* path : {"/detail", "/firmware/", "/no/such/file.js"})
      sink += assets::resolveAssetRequest(table, path).bytes.size();
    fallbacks.push_back(millisecondsSince(start));
  }

  // The slowest single entry (the biggest to unpack), median over the rounds.
  std::string slowestKey;
  double slowest = 0;
  for (const auto& e : table.entries) {
    std::vector<double> times;
    for (int round = 0; round < kRounds; ++round) {
      const auto start = Clock::now();
      sink += assets::resolveAssetRequest(table, e.key).bytes.size();
      times.push_back(millisecondsSince(start));
    }
    if (const double m = median(times); m > slowest) {
      slowest = m;
      slowestKey = e.key;
    }
  }

  std::printf("resolve + decode + content type of every entry: %.2f ms (median of %d)\n",
              median(everyEntry), kRounds);
  std::printf("slowest entry: %.3f ms (%s)\n", slowest, slowestKey.c_str());
  std::printf("three fallback requests (/detail, /firmware/, a missing script): %.3f ms\n",
              median(fallbacks));
  return sink == 0;  // keeps the work from being optimised away
}
