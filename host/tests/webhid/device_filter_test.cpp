/*
 * Tests WebHID device filters three ways: matchesFilter tries one filter against the mouse's
 * vendor, product and collections; matchesRequest combines a filter list with an exclusion list;
 * and parseFilterList turns the page's JSON into filters or an error text. Each parameterised row
 * carries a name, and the last argument of INSTANTIATE_TEST_SUITE_P makes that name the test's
 * name.
 */
#include "webhid/device_filter.h"

#include <gtest/gtest.h>

namespace webhid {
namespace {

using nlohmann::json;

// The mouse's configuration interface: vendor page 0xFF01 usage 0x10, plus a mouse collection.
const FilterSubject kMouse{0xA8A4, 0x5001, {{0xFF01, 0x10}, {0x01, 0x02}}};

struct MatchCase {
  const char* name;
  DeviceFilter filter;
  bool matches;
};

// Each row runs as its own test against kMouse.
class FilterMatch : public ::testing::TestWithParam<MatchCase> {};

TEST_P(FilterMatch, AgainstTheMouse) {
  EXPECT_EQ(matchesFilter(kMouse, GetParam().filter), GetParam().matches);
}

// Filter fields are vendorId, productId, usagePage and usage, and an empty one matches anything.
// Every field that is set must match, and a page and a usage must match within one collection.
// VendorBeyond16Bits shows the vendor is not cut to 16 bits: 0x1A8A4 does not match 0xA8A4.
INSTANTIATE_TEST_SUITE_P(
    Table, FilterMatch,
    ::testing::Values(
        MatchCase{"VendorOnly", {0xA8A4, {}, {}, {}}, true},
        MatchCase{"OtherVendor", {0xA8A5, {}, {}, {}}, false},
        MatchCase{"VendorAndProduct", {0xA8A4, 0x5001, {}, {}}, true},
        MatchCase{"WrongProduct", {0xA8A4, 0x5002, {}, {}}, false},
        MatchCase{"UsagePageOnly", {{}, {}, 0xFF01, {}}, true},
        MatchCase{"ConfigInterface", {{}, {}, 0xFF01, 0x10}, true},
        MatchCase{"PageRightUsageWrong", {{}, {}, 0xFF01, 0x11}, false},
        // Page and usage must come from the same collection.
        MatchCase{"PageAndUsageOfDifferentCollections", {{}, {}, 0xFF01, 0x02}, false},
        MatchCase{"SecondCollection", {{}, {}, 0x01, 0x02}, true},
        MatchCase{"EverythingRight", {0xA8A4, 0x5001, 0xFF01, 0x10}, true},
        MatchCase{"EverythingButVendor", {0x3837, 0x5001, 0xFF01, 0x10}, false},
        MatchCase{"VendorBeyond16Bits", {0x1A8A4, {}, {}, {}}, false}),
    [](const auto& info) { return std::string(info.param.name); });

// An empty filter list matches every device, and a non-empty list matches when any entry matches.
// An exclusion that matches removes the device even when a filter also matches it.
TEST(FilterRequest, EmptyListMatchesAllAndExclusionsRemove) {
  EXPECT_TRUE(matchesRequest(kMouse, {}, {}));
  EXPECT_TRUE(matchesRequest(kMouse, {{0x3837, {}, {}, {}}, {0xA8A4, {}, {}, {}}}, {}));
  EXPECT_FALSE(matchesRequest(kMouse, {{0x3837, {}, {}, {}}}, {}));
  EXPECT_FALSE(matchesRequest(kMouse, {}, {{{}, {}, 0x01, 0x02}}));
  EXPECT_FALSE(matchesRequest(kMouse, {{0xA8A4, {}, {}, {}}}, {{0xA8A4, 0x5001, {}, {}}}));
  // A subject with no collections cannot satisfy a filter on usagePage.
  EXPECT_FALSE(matchesRequest(FilterSubject{0xA8A4, 1, {}}, {{{}, {}, 0xFF01, {}}}, {}));
}

// A double with no fraction, such as 14391.0, is taken as an integer, and an empty array parses to
// an empty list rather than an error.
TEST(FilterParse, AcceptsTheConfigurationFilterAndWholeDoubles) {
  auto r = parseFilterList(json::parse(R"([{"usagePage": 65281, "usage": 16}, {"vendorId": 14391.0}])"),
                           "filters");
  ASSERT_TRUE(std::holds_alternative<std::vector<DeviceFilter>>(r)) << std::get<std::string>(r);
  const auto& list = std::get<std::vector<DeviceFilter>>(r);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].usagePage, 0xFF01);
  EXPECT_EQ(list[0].usage, 0x10);
  EXPECT_EQ(list[1].vendorId, 14391u);
  EXPECT_TRUE(std::get<std::vector<DeviceFilter>>(parseFilterList(json::array(), "filters")).empty());
}

struct BadFilter {
  const char* name;
  const char* json;
  const char* messagePart;
};

class FilterRejects : public ::testing::TestWithParam<BadFilter> {};

// The result is a variant holding either the filter list or an error text; the row passes when the
// text contains its expected part.
TEST_P(FilterRejects, WithATypeErrorText) {
  auto r = parseFilterList(json::parse(GetParam().json), "filters");
  ASSERT_TRUE(std::holds_alternative<std::string>(r));
  EXPECT_NE(std::get<std::string>(r).find(GetParam().messagePart), std::string::npos)
      << std::get<std::string>(r);
}

// Rejected are a value that is not a list, entries that are not objects, filters with no known
// key, productId without vendorId, and usage without usagePage. A value that is negative,
// fractional, not a number or above 16 bits is rejected with its key named in quotes: 65536 is one
// past 0xFFFF.
INSTANTIATE_TEST_SUITE_P(
    Table, FilterRejects,
    ::testing::Values(
        BadFilter{"NotAList", R"({"vendorId": 1})", "must be a list"},
        BadFilter{"EntryNotObject", R"([5])", "must be an object"},
        BadFilter{"EmptyFilter", R"([{}])", "property to filter by"},
        BadFilter{"OnlyUnknownKeys", R"([{"vendor": 1}])", "property to filter by"},
        BadFilter{"ProductWithoutVendor", R"([{"productId": 1}])", "must also contain a vendorId"},
        BadFilter{"UsageWithoutPage", R"([{"usage": 16}])", "must also contain a usagePage"},
        BadFilter{"NegativeVendor", R"([{"vendorId": -1}])", "'vendorId'"},
        BadFilter{"FractionalPage", R"([{"usagePage": 1.5}])", "'usagePage'"},
        BadFilter{"TextUsage", R"([{"usagePage": 1, "usage": "2"}])", "'usage'"},
        BadFilter{"ProductTooLarge", R"([{"vendorId": 1, "productId": 65536}])", "'productId'"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace webhid
