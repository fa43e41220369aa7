#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "perfect_hash.h"
#include "siphash.h"

namespace assets {
namespace {

// The reference vectors use the key 00 01 .. 0f and the messages 00 01 .. (len - 1); the
// 16 output bytes are the first half then the second half, each little-endian.
constexpr std::uint64_t kReferenceK0 = 0x0706050403020100ULL;
constexpr std::uint64_t kReferenceK1 = 0x0f0e0d0c0b0a0908ULL;

std::string hexOf(const SipHash128& h) {
  std::string out;
  for (std::uint64_t half : {h.first, h.second})
    for (int i = 0; i < 8; ++i) {
      char byte[3];
      std::snprintf(byte, sizeof byte, "%02x", static_cast<unsigned>((half >> (8 * i)) & 0xff));
      out += byte;
    }
  return out;
}

std::vector<std::uint8_t> countingMessage(std::size_t length) {
  std::vector<std::uint8_t> message(length);
  for (std::size_t i = 0; i < length; ++i) message[i] = static_cast<std::uint8_t>(i);
  return message;
}

struct Vector {
  std::size_t length;
  const char* hex;
};

// SipHash-2-4 with 128-bit output, from the reference implementation's vectors. The same
// code with one and three rounds is the table's hash, so these pin down the block layout,
// the length byte and both output halves.
constexpr Vector kSipHash24Vectors[] = {
    {0, "a3817f04ba25a8e66df67214c7550293"},  {1, "da87c1d86b99af44347659119b22fc45"},
    {2, "8177228da4a45dc7fca38bdef60affe4"},  {3, "9c70b60c5267a94e5f33b6b02985ed51"},
    {4, "f88164c12d9c8faf7d0f6e7c7bcd5579"},  {5, "1368875980776f8854527a07690e9627"},
    {6, "14eeca338b208613485ea0308fd7a15e"},  {7, "a1f1ebbed8dbc153c0b84aa61ff08239"},
    {8, "3b62a9ba6258f5610f83e264f31497b4"},  {9, "264499060ad9baabc47f8b02bb6d71ed"},
    {10, "00110dc378146956c95447d3f3d0fbba"}, {11, "0151c568386b6677a2b4dc6f81e5dc18"},
    {12, "d626b266905ef35882634df68532c125"}, {13, "9869e247e9c08b10d029934fc4b952f7"},
    {14, "31fcefac66d7de9c7ec7485fe4494902"}, {15, "5493e99933b0a8117e08ec0f97cfc3d9"},
    {16, "6ee2a4ca67b054bbfd3315bf85230577"}, {63, "5150d1772f50834a503e069a973fbd7c"},
};

TEST(SipHash128, MatchesTheReferenceVectorsWithTwoAndFourRounds) {
  for (const Vector& v : kSipHash24Vectors) {
    SCOPED_TRACE("message length " + std::to_string(v.length));
    EXPECT_EQ(hexOf(sipHash128(2, 4, kReferenceK0, kReferenceK1, countingMessage(v.length))), v.hex);
  }
}

TEST(SipHash128, OneThreeMatchesThePublishedVector) {
  EXPECT_EQ(hexOf(sipHash13_128(kReferenceK0, kReferenceK1, {})), "e77ebcb22788a5befd62db6add303001");
}

TEST(SipHash128, OneThreeDiffersFromTwoFour) {
  const auto message = countingMessage(20);
  EXPECT_NE(hexOf(sipHash13_128(kReferenceK0, kReferenceK1, message)),
            hexOf(sipHash128(2, 4, kReferenceK0, kReferenceK1, message)));
}

// A layout produced by another implementation of the same hash for an earlier UI export of
// 67 files: its hash key, its 14 displacement pairs and 64 of its keys (the product picture
// and the two firmware images had other names there). Under our hash the 64 keys must take
// 64 different slots; with a wrong hash the chance of that is below e^-50.
const char* const kEarlierExportKeys[] = {
    "/index.html", "/detail.html", "/404.html", "/index.txt", "/detail.txt",
    "/_next/static/css/3dbee2d891733b31.css",
    "/_next/static/chunks/515-39764f96712e5d8e.js",
    "/_next/static/chunks/app/page-c15a2bbb3bb1ac82.js",
    "/_next/static/chunks/app/layout-f62f3fd496668f82.js",
    "/_next/static/chunks/app/detail/page-e3faba15b01f5c9c.js",
    "/_next/static/chunks/89.d175886299dda0aa.js",
    "/_next/static/chunks/124.d77c0b17535870af.js",
    "/_next/static/chunks/306.50ef0db1662d73cf.js",
    "/_next/static/chunks/325.18c7be45e9fba6fc.js",
    "/_next/static/chunks/331.6f681bc5483a0ca7.js",
    "/_next/static/chunks/537.7be5d37623bfdb5b.js",
    "/_next/static/chunks/803.f9a61b391b654cdf.js",
    "/_next/static/chunks/930.f3c5733923dc9daf.js",
    "/_next/static/chunks/969.41c8ecbe0f4f5d38.js",
    "/_next/static/chunks/530.1a4601db2bb63c65.js",
    "/_next/static/chunks/853.9596567e9238694c.js",
    "/_next/static/chunks/e37a0b60-5541a0d26c7244e0.js",
    "/_next/static/chunks/880-ee4e8c0875ced9c1.js",
    "/_next/static/chunks/927-10e5282adcae0dd9.js",
    "/_next/static/chunks/378-3611ff47d942f40b.js",
    "/_next/static/chunks/715-7f02f922b17a3b9f.js",
    "/_next/static/chunks/171-f1b208a56893a59d.js",
    "/_next/static/chunks/webpack-e42c39dc4fec7c54.js",
    "/_next/static/chunks/fd9d1056-0b8498163712f922.js",
    "/_next/static/chunks/69-431db914f458410f.js",
    "/_next/static/chunks/main-app-06a374e910d5e656.js",
    "/_next/static/chunks/polyfills-c67a75d1b6f99dc8.js",
    "/_next/static/chunks/framework-f66176bb897dc684.js",
    "/_next/static/chunks/main-a28976164a07fce9.js",
    "/_next/static/chunks/pages/_app-75f6107b0260711c.js",
    "/_next/static/chunks/pages/_error-9a890acb1e81c3fc.js",
    "/_next/static/chunks/app/_not-found-ebd9d62a7ed38ec9.js",
    "/_next/static/ArUufZlCDMky7P1WDFwk7/_buildManifest.js",
    "/_next/static/ArUufZlCDMky7P1WDFwk7/_ssgManifest.js",
    "/favicon.ico", "/logo.png",
    "/svgs/arrow-left.svg", "/svgs/arrow_down.svg", "/svgs/arrow_down_fill.svg",
    "/svgs/arrow_up.svg", "/svgs/arrow_up_fill.svg", "/svgs/battery_5.svg",
    "/svgs/battery_25.svg", "/svgs/battery_50.svg", "/svgs/battery_75.svg",
    "/svgs/battery_100.svg", "/svgs/battery_charge.svg", "/svgs/icon_error.svg",
    "/svgs/import.svg", "/svgs/logo.svg", "/svgs/logo_grey.svg", "/svgs/mode_dongle.svg",
    "/svgs/mode_usb.svg", "/svgs/new.svg", "/svgs/tab_config.svg", "/svgs/tab_dpi.svg",
    "/svgs/tab_light.svg", "/svgs/tab_mouse.svg", "/svgs/.DS_Store",
};

TEST(PerfectHash, AnEarlierExportsLayoutIsCollisionFreeUnderOurHash) {
  const std::array<std::array<std::uint32_t, 2>, 14> displacements{{
      {0, 21}, {1, 60}, {0, 0}, {1, 0}, {9, 61}, {0, 0}, {1, 0},
      {1, 54}, {0, 4}, {34, 43}, {31, 44}, {4, 53}, {1, 13}, {2, 0},
  }};
  constexpr std::uint64_t hashKey = 0xB33780D1DB3DCB27ULL;
  constexpr std::size_t entryCount = 67;
  ASSERT_EQ(std::size(kEarlierExportKeys), 64u);
  std::set<std::size_t> slots;
  for (const char* key : kEarlierExportKeys)
    slots.insert(slotOf(hashAssetKey(hashKey, key), displacements, entryCount));
  EXPECT_EQ(slots.size(), std::size(kEarlierExportKeys));
}

TEST(PerfectHash, DisplacementWrapsModulo2To32) {
  EXPECT_EQ(displace(0xFFFFFFFFu, 2u, 1u, 0u), 1u);
  EXPECT_EQ(displace(0x80000000u, 0u, 2u, 5u), 5u);
}

}  // namespace
}  // namespace assets
