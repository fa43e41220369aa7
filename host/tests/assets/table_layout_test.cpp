/*
 * Tests findTableLayout, which chooses a hash key and displacement pairs and records a slot for
 * each key. Every recorded slot is recomputed with assets::slotOf, so the builder and the runtime
 * lookup must agree. The tests also check that layouts are reproducible, that duplicate keys are
 * refused, and how cppStringLiteral escapes text for generated source.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "perfect_hash.h"
#include "table_layout.h"
#include "table_source.h"

namespace asset_pack {
namespace {

// Distinct values of i give distinct keys, so every call yields count unique keys.
std::vector<std::string> manyKeys(std::size_t count) {
  std::vector<std::string> keys;
  for (std::size_t i = 0; i < count; ++i)
    keys.push_back("/_next/static/chunks/" + std::to_string(i * 7919) + ".js");
  return keys;
}

class FindTableLayout : public ::testing::TestWithParam<std::size_t> {};

TEST_P(FindTableLayout, GivesEveryKeyItsOwnSlot) {
  const auto keys = manyKeys(GetParam());
  const auto layout = findTableLayout(keys);
  ASSERT_TRUE(layout.has_value());
  // One displacement pair per five keys, rounded up: 1 key gives 1 pair, 6 keys give 2, and 67
  // keys give 14.
  EXPECT_EQ(layout->displacements.size(), (keys.size() + 4) / 5);
  std::set<std::size_t> slots;
  for (std::size_t i = 0; i < keys.size(); ++i) {
    const std::size_t slot =
        assets::slotOf(assets::hashAssetKey(layout->hashKey, keys[i]), layout->displacements, keys.size());
    // The slot the builder recorded must be the one the runtime lookup computes for the same key.
    EXPECT_EQ(slot, layout->slotOfKey[i]);
    slots.insert(slot);
  }
  EXPECT_EQ(slots.size(), keys.size());
}

INSTANTIATE_TEST_SUITE_P(Sizes, FindTableLayout, ::testing::Values(1, 2, 5, 6, 67, 300));

// Two runs on the same keys must agree, so generated tables do not change from build to build.
TEST(FindTableLayout, IsReproducible) {
  const auto keys = manyKeys(67);
  EXPECT_EQ(findTableLayout(keys)->hashKey, findTableLayout(keys)->hashKey);
  EXPECT_EQ(findTableLayout(keys)->displacements, findTableLayout(keys)->displacements);
}

TEST(FindTableLayout, FailsForDuplicateKeys) {
  // Two equal keys always hash to the same slot, so no layout exists and the result is empty.
  EXPECT_FALSE(findTableLayout({"/a", "/b", "/a"}, 1, 20).has_value());
}

TEST(CppStringLiteral, EscapesWhatCannotStandInALiteral) {
  EXPECT_EQ(cppStringLiteral("/a.svg"), "\"/a.svg\"");
  EXPECT_EQ(cppStringLiteral("\"\\?"), "\"\\\"\\\\\\?\"");
  // Octal escapes always take three digits, so a following digit cannot join them.
  EXPECT_EQ(cppStringLiteral(std::string("\0" "1\n\xFF", 4)), "\"\\0001\\012\\377\"");
}

}  // namespace
}  // namespace asset_pack
