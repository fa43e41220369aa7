/*
 * Checks the perfect-hash asset tables. These are the table packed from the fixture folder, the
 * embedded table, and small InMemoryTable instances holding hand-damaged compressed streams.
 * lookupAsset must find only exact keys and return unpacked bytes, and a stream that fails to
 * unpack counts as a miss. resolveAssetRequest goes on to /index.html when a lookup misses.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>

#include "asset_table.h"
#include "fixture_files.h"
#include "fixture_table.h"
#include "in_memory_table.h"
#include "perfect_hash.h"

namespace assets {
namespace {

using testing::bytesOf;
using testing::InMemoryTable;
using testing::packed;

// Checks three table invariants. Every key hashes to the slot it is stored in, and keys are
// unique. There is one displacement entry per five entries rounded up, so 12 entries need (12 + 4)
// / 5 = 3.
void expectEveryKeyOnItsOwnSlot(const AssetTable& table) {
  ASSERT_FALSE(table.entries.empty());
  std::set<std::string_view> keys;
  for (std::size_t i = 0; i < table.entries.size(); ++i) {
    const std::string_view key = table.entries[i].key;
    SCOPED_TRACE(std::string(key));
    keys.insert(key);
    EXPECT_EQ(slotOf(hashAssetKey(table.hashKey, key), table.displacements, table.entries.size()), i);
    EXPECT_TRUE(lookupAsset(table, key).has_value());
  }
  EXPECT_EQ(keys.size(), table.entries.size());
  EXPECT_EQ(table.displacements.size(), (table.entries.size() + 4) / 5);
}

TEST(FixtureTable, EveryKeyLandsOnItsOwnEntry) { expectEveryKeyOnItsOwnSlot(fixtureAssetTable()); }

TEST(EmbeddedTable, EveryKeyLandsOnItsOwnEntry) { expectEveryKeyOnItsOwnSlot(embeddedAssetTable()); }

TEST(EmbeddedTable, HoldsTheHomePageAndAHashForEachScript) {
  const AssetTable& table = embeddedAssetTable();
  const auto home = lookupAsset(table, "/index.html");
  ASSERT_TRUE(home.has_value());
  EXPECT_NE(std::string(home->begin(), home->end()).find("<html"), std::string::npos);
  const auto scripts = std::count_if(table.entries.begin(), table.entries.end(),
                                     [](const AssetEntry& e) { return e.key.ends_with(".js"); });
  // One hash is expected for each entry whose key ends in .js, counted over the whole table.
  EXPECT_EQ(table.scriptHashes.size(), static_cast<std::size_t>(scripts));
}

TEST(FixtureTable, HoldsEveryFileOfTheFolderByteForByte) {
  namespace fs = std::filesystem;
  std::size_t files = 0;
  // Walks the fixture folder on disk. Each regular file must be found under "/" plus its relative
  // path with forward slashes, and the entry count must equal the file count, so the table holds
  // nothing extra.
  for (const auto& item : fs::recursive_directory_iterator(testing::fixtureDir())) {
    if (!item.is_regular_file()) continue;
    ++files;
    const std::string relative = fs::relative(item.path(), testing::fixtureDir()).generic_string();
    SCOPED_TRACE(relative);
    const auto bytes = lookupAsset(fixtureAssetTable(), "/" + relative);
    ASSERT_TRUE(bytes.has_value());
    EXPECT_EQ(*bytes, testing::fixtureFile(relative));
  }
  EXPECT_EQ(fixtureAssetTable().entries.size(), files);
}

TEST(FixtureTable, CarriesTheScriptHash) {
  const AssetTable& table = fixtureAssetTable();
  ASSERT_EQ(table.scriptHashes.size(), 1u);
  // openssl dgst -sha256 -binary page-3e1b77.js | base64
  EXPECT_EQ(table.scriptHashes[0], "'sha256-++pwcanMm0GJ1rp+VDsYo4zvH/60krzmjg+r/YwMw5w='");
}

TEST(LookupAsset, MatchesKeysExactly) {
  const AssetTable& table = fixtureAssetTable();
  EXPECT_TRUE(lookupAsset(table, "/logo.png"));
  using namespace std::string_view_literals;
  // Near misses: no leading slash, a trailing or doubled slash, a case change, truncation, a
  // trailing NUL or space, and the empty key.
  for (std::string_view near : {"logo.png"sv, "/logo.png/"sv, "/Logo.png"sv, "/logo.pn"sv,
                                "/logo.png\0"sv, "//logo.png"sv, "/logo.png "sv, ""sv})
    EXPECT_FALSE(lookupAsset(table, near)) << "'" << near << "'";
}

TEST(LookupAsset, AnEmptyTableFindsNothing) {
  // A value-initialised table with no entries: lookup misses, and resolution returns empty bytes
  // because there is no home page to fall back to.
  const AssetTable empty{};
  EXPECT_FALSE(lookupAsset(empty, "/index.html"));
  EXPECT_TRUE(resolveAssetRequest(empty, "/").bytes.empty());
}

class BrokenStreams : public ::testing::Test {
 protected:
  // Keeps only the first half, cutting the stream before its end.
  static std::vector<std::uint8_t> truncated(std::vector<std::uint8_t> stream) {
    stream.resize(stream.size() / 2);
    return stream;
  }
  // One extra byte after a complete stream must be rejected, not ignored.
  static std::vector<std::uint8_t> withTrailingBytes(std::vector<std::uint8_t> stream) {
    stream.push_back(0x42);
    return stream;
  }
  // XOR with 0x5a changes every byte of the stream.
  static std::vector<std::uint8_t> flipped(std::vector<std::uint8_t> stream) {
    for (auto& b : stream) b ^= 0x5a;
    return stream;
  }

  // A page of long letter runs; its packed stream is the base of several damaged variants below.
  const std::string page = std::string(300, 'x') + " a page that compresses well " + std::string(300, 'y');
  // InMemoryTable places the entries by findTableLayout and throws if no layout is found, so a bad
  // key set fails the fixture itself.
  InMemoryTable table{{
      {"/index.html", packed("<html>home</html>")},
      {"/truncated.js", truncated(packed(page))},
      {"/trailing.js", withTrailingBytes(packed(page))},
      {"/garbage.js", flipped(packed(page))},
      {"/empty.js", {}},
      {"/broken.html", truncated(packed(page))},
      {"/broken", truncated(packed(page))},
      {"/fine.js", packed(page)},
  }};
};

TEST_F(BrokenStreams, CountAsAMiss) {
  // The undamaged stream of the same page unpacks to the original bytes, so the other keys fail
  // only because of their damage.
  EXPECT_EQ(lookupAsset(table.table(), "/fine.js"), bytesOf(page));
  // An entry with no stored bytes at all also counts as a miss.
  for (const char* key : {"/truncated.js", "/trailing.js", "/garbage.js", "/empty.js"})
    EXPECT_FALSE(lookupAsset(table.table(), key)) << key;
}

TEST_F(BrokenStreams, LetTheFallbackChainGoOn) {
  // A stored key whose stream cannot be unpacked is treated like a missing one, so resolution goes
  // on to the home page.
  const ResolvedAsset answer = resolveAssetRequest(table.table(), "/broken");
  EXPECT_EQ(answer.bytes, bytesOf("<html>home</html>"));
  EXPECT_EQ(resolveAssetRequest(table.table(), "/truncated.js").bytes, bytesOf("<html>home</html>"));
}

TEST(LookupAsset, GrowsTheBufferForStreamsThatUnpackManyTimesOver) {
  // 3 * 1024 * 1024 = 3145728 bytes of one letter, all of which must come back from a much shorter
  // packed stream.
  const std::string big(3 * 1024 * 1024, 'z');
  InMemoryTable table{{{"/index.html", packed(big)}}};
  EXPECT_EQ(lookupAsset(table.table(), "/index.html"), bytesOf(big));
}

}  // namespace
}  // namespace assets
