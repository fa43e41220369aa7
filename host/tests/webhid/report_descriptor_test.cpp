/*
 * Runs parseReportDescriptor over HID report descriptors written as spaced hex and checks the
 * ReportDescriptor it returns: the collection tree with usage pages, usages and types, the report
 * ids each collection carries, and report sizes per kind and id. The other half feeds malformed
 * bytes through the same parser and expects a DescriptorError whose message holds a given
 * fragment, covering cut-off input and the nesting, push and size limits. hex() turns the text
 * into bytes, and parsed() unwraps a result for the checks.
 */
#include "webhid/report_descriptor.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "hex.h"

namespace webhid {
namespace {

using test::hex;

// On failure it records a non-fatal test failure with the message and byte offset and returns a
// function-level static empty descriptor, which outlives the call. The caller's size checks then
// fail and its .at() calls throw, which the test framework reports, rather than std::get throwing
// on the wrong alternative.
const ReportDescriptor& parsed(const ParseResult& r) {
  if (auto* e = std::get_if<DescriptorError>(&r)) {
    ADD_FAILURE() << "parse failed: " << e->message << " at " << e->offset;
    static ReportDescriptor empty;
    return empty;
  }
  return std::get<ReportDescriptor>(r);
}

// The configuration interface of the mouse: one vendor collection, report 0xF0 both ways.
const char* kVendorConfig =
    "06 01 FF 09 10 A1 01 85 F0 15 00 26 FF 00 75 08 95 3F 09 01 81 02 09 01 91 02 C0";
// The firmware-update interface: page 0xFFAB, report 0xAB, 64 data bytes out, 63 in.
const char* kVendorUpdate =
    "06 AB FF 09 01 A1 01 85 AB 15 00 26 FF 00 75 08 95 40 09 02 91 02 95 3F 09 03 81 02 C0";
// HID 1.11 appendix B.2.
const char* kBootMouse =
    "05 01 09 02 A1 01 09 01 A1 00 05 09 19 01 29 03 15 00 25 01 95 03 75 01 81 02 95 01 75 05 "
    "81 01 05 01 09 30 09 31 15 81 25 7F 75 08 95 02 81 06 C0 C0";
// HID 1.11 appendix B.1: 8-byte input, LED output of 5 bits plus 3 bits padding.
const char* kBootKeyboard =
    "05 01 09 06 A1 01 05 07 19 E0 29 E7 15 00 25 01 75 01 95 08 81 02 95 01 75 08 81 01 95 05 "
    "75 01 05 08 19 01 29 05 91 02 95 01 75 03 91 01 95 06 75 08 15 00 25 65 05 07 19 00 29 65 "
    "81 00 C0";
// A gaming mouse: mouse (report 1) with a nested logical collection holding a feature report,
// then a consumer-control collection (report 2) and a vendor collection named by a 32-bit usage.
const char* kNested =
    "05 01 09 02 A1 01 85 01 09 01 A1 00 05 09 19 01 29 05 15 00 25 01 95 05 75 01 81 02 95 01 "
    "75 03 81 01 05 01 09 30 09 31 16 01 80 26 FF 7F 75 10 95 02 81 06 06 00 FF 09 05 A1 02 85 "
    "05 09 06 15 00 26 FF 00 75 08 95 07 B1 02 C0 C0 C0 05 0C 09 01 A1 01 85 02 19 00 2A 3C 02 "
    "15 00 26 3C 02 95 01 75 10 81 00 C0 0B 10 00 01 FF A1 01 85 F0 75 08 95 3F 09 01 91 02 C0";
// A vendor device without report ids: 64 bytes each way, delivered with id 0.
const char* kNoReportIds =
    "06 00 FF 09 01 A1 01 15 00 26 FF 00 75 08 95 40 09 01 81 02 95 40 09 01 91 02 C0";

TEST(ReportDescriptor, VendorConfigurationInterface) {
  auto r = parseReportDescriptor(hex(kVendorConfig));
  const auto& d = parsed(r);
  ASSERT_EQ(d.collections.size(), 1u);
  const auto& c = d.collections[0];
  EXPECT_EQ(c.usagePage, 0xFF01);
  EXPECT_EQ(c.usage, 0x10);
  EXPECT_EQ(c.type, 1);
  EXPECT_TRUE(d.usesReportIds);
  // reportIds lists the ids a collection carries for one report kind; a kind the collection lacks
  // gives an empty list, not an error.
  EXPECT_EQ(c.reportIds(ReportKind::Input), std::vector<std::uint8_t>{0xF0});
  EXPECT_EQ(c.reportIds(ReportKind::Output), std::vector<std::uint8_t>{0xF0});
  EXPECT_TRUE(c.reportIds(ReportKind::Feature).empty());
  EXPECT_EQ(d.reportSize(ReportKind::Output, 0xF0), 63u);  // 64 with the id byte
  EXPECT_EQ(d.reportSize(ReportKind::Input, 0xF0), 63u);
  // The descriptor uses report ids, so id 0 names no report and the size lookup gives nullopt
  // rather than 0.
  EXPECT_EQ(d.reportSize(ReportKind::Output, 0), std::nullopt);
}

TEST(ReportDescriptor, VendorFirmwareUpdateInterface) {
  auto r = parseReportDescriptor(hex(kVendorUpdate));
  const auto& d = parsed(r);
  ASSERT_EQ(d.collections.size(), 1u);
  EXPECT_EQ(d.collections[0].usagePage, 0xFFAB);
  EXPECT_EQ(d.collections[0].usage, 0x01);
  EXPECT_EQ(d.collections[0].reportIds(ReportKind::Output), std::vector<std::uint8_t>{0xAB});
  EXPECT_EQ(d.reportSize(ReportKind::Output, 0xAB), 64u);
  EXPECT_EQ(d.reportSize(ReportKind::Input, 0xAB), 63u);
  ASSERT_EQ(d.collections[0].outputReports.size(), 1u);
  const auto& item = d.collections[0].outputReports[0].items.at(0);
  // Usages are kept in extended 32-bit form with the page in the high half, so 0xFFAB0002 is usage
  // 2 on the collection's page 0xFFAB.
  EXPECT_EQ(item.usages, std::vector<std::uint32_t>{0xFFAB0002});
  EXPECT_EQ(item.logicalMaximum, 255);
}

TEST(ReportDescriptor, BootMouse) {
  auto r = parseReportDescriptor(hex(kBootMouse));
  const auto& d = parsed(r);
  EXPECT_FALSE(d.usesReportIds);
  ASSERT_EQ(d.collections.size(), 1u);
  const auto& app = d.collections[0];
  EXPECT_EQ(app.usagePage, 1);
  EXPECT_EQ(app.usage, 2);
  EXPECT_EQ(app.type, 1);
  ASSERT_EQ(app.children.size(), 1u);
  const auto& pointer = app.children[0];
  EXPECT_EQ(pointer.usage, 1);
  EXPECT_EQ(pointer.type, 0);
  EXPECT_TRUE(app.inputReports.empty());  // items belong to the innermost collection
  // The application collection's own inputReports is empty, yet reportIds still gives 0, so ids
  // declared in child collections count toward their parent.
  EXPECT_EQ(app.reportIds(ReportKind::Input), std::vector<std::uint8_t>{0});
  // Three bytes: the three button bits and five padding bits fill one byte, then each of the two
  // axes takes one byte, as in the boot mouse format.
  EXPECT_EQ(d.reportSize(ReportKind::Input, 0), 3u);

  ASSERT_EQ(pointer.inputReports.size(), 1u);
  const auto& items = pointer.inputReports[0].items;
  ASSERT_EQ(items.size(), 3u);
  EXPECT_TRUE(items[0].isRange);
  // A usage range keeps both ends in extended form, with page 9 in the high half.
  EXPECT_EQ(items[0].usageMinimum, 0x00090001u);
  EXPECT_EQ(items[0].usageMaximum, 0x00090003u);
  EXPECT_FALSE(items[0].isArray);
  EXPECT_TRUE(items[1].isConstant);  // the 5 padding bits
  EXPECT_EQ(items[2].usages, (std::vector<std::uint32_t>{0x00010030, 0x00010031}));
  EXPECT_FALSE(items[2].isAbsolute);
  // Logical limits are signed, so the axis range comes back as -127..127.
  EXPECT_EQ(items[2].logicalMinimum, -127);
  EXPECT_EQ(items[2].logicalMaximum, 127);
}

TEST(ReportDescriptor, BootKeyboard) {
  auto r = parseReportDescriptor(hex(kBootKeyboard));
  const auto& d = parsed(r);
  ASSERT_EQ(d.collections.size(), 1u);
  EXPECT_EQ(d.collections[0].usage, 6);
  EXPECT_EQ(d.reportSize(ReportKind::Input, 0), 8u);
  EXPECT_EQ(d.reportSize(ReportKind::Output, 0), 1u);
  const auto& keys = d.collections[0].inputReports.at(0).items.back();
  EXPECT_TRUE(keys.isArray);
  // An array item keeps its report count, here six key slots, along with the end of its usage
  // range.
  EXPECT_EQ(keys.reportCount, 6u);
  EXPECT_EQ(keys.usageMaximum, 0x00070065u);
}

TEST(ReportDescriptor, NestedCollections) {
  auto r = parseReportDescriptor(hex(kNested));
  const auto& d = parsed(r);
  ASSERT_EQ(d.collections.size(), 3u);

  const auto& mouse = d.collections[0];
  EXPECT_EQ(mouse.usagePage, 1);
  EXPECT_EQ(mouse.usage, 2);
  ASSERT_EQ(mouse.children.size(), 1u);
  ASSERT_EQ(mouse.children[0].children.size(), 1u);
  const auto& logical = mouse.children[0].children[0];
  EXPECT_EQ(logical.usagePage, 0xFF00);
  EXPECT_EQ(logical.usage, 5);
  EXPECT_EQ(logical.type, 2);
  EXPECT_EQ(mouse.reportIds(ReportKind::Input), std::vector<std::uint8_t>{1});
  // Feature id 5 is declared two collections down, yet the top collection lists it, so reportIds
  // gathers ids from the whole subtree.
  EXPECT_EQ(mouse.reportIds(ReportKind::Feature), std::vector<std::uint8_t>{5});
  EXPECT_EQ(d.reportSize(ReportKind::Input, 1), 5u);  // 5 buttons + 3 pad + 2 x 16 bits
  EXPECT_EQ(d.reportSize(ReportKind::Feature, 5), 7u);
  // Signed logical limits also come through in 16-bit form, here -32767.
  EXPECT_EQ(mouse.children[0].inputReports.at(0).items.back().logicalMinimum, -32767);

  EXPECT_EQ(d.collections[1].usagePage, 0x0C);
  EXPECT_EQ(d.collections[1].reportIds(ReportKind::Input), std::vector<std::uint8_t>{2});
  // The consumer page 0x0C sits in the high half of the range end, 0x000C023C.
  EXPECT_EQ(d.collections[1].inputReports.at(0).items.at(0).usageMaximum, 0x000C023Cu);

  // A 32-bit usage names its own page.
  EXPECT_EQ(d.collections[2].usagePage, 0xFF01);
  EXPECT_EQ(d.collections[2].usage, 0x10);
  EXPECT_EQ(d.collections[2].reportIds(ReportKind::Output), std::vector<std::uint8_t>{0xF0});
}

TEST(ReportDescriptor, WithoutReportIdsReportsAreIdZero) {
  auto r = parseReportDescriptor(hex(kNoReportIds));
  const auto& d = parsed(r);
  EXPECT_FALSE(d.usesReportIds);
  EXPECT_EQ(d.collections.at(0).reportIds(ReportKind::Input), std::vector<std::uint8_t>{0});
  EXPECT_EQ(d.reportSize(ReportKind::Input, 0), 64u);
  EXPECT_EQ(d.reportSize(ReportKind::Output, 0), 64u);
  // With no feature reports the largest feature size is 0, while reportSize for an unknown id
  // gives nullopt.
  EXPECT_EQ(d.maxReportSize(ReportKind::Feature), 0u);
}

TEST(ReportDescriptor, PushAndPopRestoreGlobalState) {
  // Push, change the page and report size, pop: the second item uses the saved state.
  auto r = parseReportDescriptor(hex(
      "06 00 FF 09 01 A1 01 75 08 95 02 A4 75 10 05 09 09 01 81 02 B4 09 02 81 02 C0"));
  const auto& d = parsed(r);
  const auto& items = d.collections.at(0).inputReports.at(0).items;
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0].reportSize, 16u);
  EXPECT_EQ(items[0].usages.at(0), 0x00090001u);
  EXPECT_EQ(items[1].reportSize, 8u);
  EXPECT_EQ(items[1].usages.at(0), 0xFF000002u);
  EXPECT_EQ(d.reportSize(ReportKind::Input, 0), 6u);
}

TEST(ReportDescriptor, LongItemsAreSkipped) {
  // A long item placed ahead of a full descriptor is skipped, so the collection after it parses
  // just as it would alone.
  auto r = parseReportDescriptor(hex("FE 02 10 AA BB " + std::string(kVendorConfig)));
  EXPECT_EQ(parsed(r).collections.at(0).usagePage, 0xFF01);
}

struct BadCase {
  const char* name;
  std::string bytes;
  const char* messagePart;
};

// Writes unit n times with a space after each and converts the text with hex, building long runs
// of the same item.
std::vector<std::uint8_t> repeated(const std::string& unit, int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += unit + " ";
  return hex(s);
}

class MalformedDescriptor : public ::testing::TestWithParam<BadCase> {};

// Accepting the bytes is the failure here; a rejection must also carry the row's fragment
// somewhere in its message.
TEST_P(MalformedDescriptor, IsRejectedWithAReason) {
  const auto& c = GetParam();
  auto r = parseReportDescriptor(hex(c.bytes));
  auto* e = std::get_if<DescriptorError>(&r);
  ASSERT_NE(e, nullptr) << "accepted: " << c.bytes;
  EXPECT_NE(e->message.find(c.messagePart), std::string::npos) << e->message;
}

// Each row names one rule of the parser. Empty input is refused outright.
// TruncatedBeforeEndCollection drops the last three characters of the text, which are the final
// end-collection byte and the space before it, so the collection that was opened stays open.
// ReportIdZero is refused because id 0 stands for reports on a descriptor without ids, as
// WithoutReportIdsReportsAreIdZero shows.
INSTANTIATE_TEST_SUITE_P(
    Table, MalformedDescriptor,
    ::testing::Values(
        BadCase{"Empty", "", "empty"},
        BadCase{"TruncatedInItemData", "06 01", "truncated item"},
        BadCase{"TruncatedFourByteItem", "05 01 09 02 A1 01 17 00 00", "truncated item"},
        BadCase{"TruncatedBeforeEndCollection",
                std::string(kVendorConfig).substr(0, std::string(kVendorConfig).size() - 3),
                "not closed"},
        BadCase{"TruncatedLongItemHeader", "FE 05", "truncated long item"},
        BadCase{"TruncatedLongItemData", "FE 05 10 01 02", "truncated long item"},
        BadCase{"EndCollectionWithoutCollection", "05 01 09 02 C0", "without a collection"},
        BadCase{"ReportIdZero", "06 00 FF 09 01 A1 01 85 00 75 08 95 01 81 02 C0", "report id"},
        BadCase{"ReportIdAbove255", "06 00 FF 09 01 A1 01 86 00 01 C0", "report id"},
        BadCase{"PopWithoutPush", "05 01 B4", "pop without push"},
        BadCase{"ReservedItemType", "05 01 0C", "reserved type"},
        BadCase{"ReportSizeTooLarge", "06 00 FF 09 01 A1 01 76 01 01 95 01 81 02 C0",
                "report size"},
        BadCase{"ReportCountTooLarge", "06 00 FF 09 01 A1 01 75 08 96 01 40 81 02 C0",
                "report count"},
        BadCase{"ReportTooLarge",
                "06 00 FF 09 01 A1 01 76 00 01 96 00 30 81 02 C0", "larger than 16384"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ReportDescriptor, RejectsDeepNesting) {
  // 65 opening items followed by 65 closing ones are refused with a message about nesting; the
  // block below shows that 64 pass, which fixes the limit at exactly 64 levels.
  auto bytes = repeated("A1 00", 65);
  auto tail = repeated("C0", 65);
  bytes.insert(bytes.end(), tail.begin(), tail.end());
  auto r = parseReportDescriptor(bytes);
  ASSERT_TRUE(std::holds_alternative<DescriptorError>(r));
  EXPECT_NE(std::get<DescriptorError>(r).message.find("nested"), std::string::npos);

  // 64 levels are fine.
  bytes = repeated("A1 00", 64);
  tail = repeated("C0", 64);
  bytes.insert(bytes.end(), tail.begin(), tail.end());
  EXPECT_TRUE(std::holds_alternative<ReportDescriptor>(parseReportDescriptor(bytes)));
}

TEST(ReportDescriptor, RejectsOversizedDescriptorAndPushOverflow) {
  // 4097 bytes of zero-size items are refused; only the kind of result is checked here, not the
  // message.
  EXPECT_TRUE(std::holds_alternative<DescriptorError>(
      parseReportDescriptor(std::vector<std::uint8_t>(4097, 0x00))));  // 4097 zero-size items
  // Seventeen pushes with no pops are refused with a message mentioning push.
  auto pushes = repeated("A4", 17);
  auto r = parseReportDescriptor(pushes);
  ASSERT_TRUE(std::holds_alternative<DescriptorError>(r));
  EXPECT_NE(std::get<DescriptorError>(r).message.find("push"), std::string::npos);
}

TEST(ReportDescriptor, EveryTruncationFailsCleanly) {
  // A single-collection descriptor cut anywhere is an error, never a crash or a whole descriptor.
  const auto config = hex(kVendorConfig);
  // Lengths start at 1 because empty input is its own row in the table; every shorter prefix of a
  // single-collection descriptor must be an error.
  for (std::size_t n = 1; n < config.size(); ++n) {
    auto r = parseReportDescriptor(std::span(config.data(), n));
    EXPECT_TRUE(std::holds_alternative<DescriptorError>(r)) << "length " << n;
  }
  // Cuts of a three-collection descriptor may end between collections; then fewer come out.
  const auto nested = hex(kNested);
  for (std::size_t n = 1; n < nested.size(); ++n) {
    auto r = parseReportDescriptor(std::span(nested.data(), n));
    // A cut just after a top-level end-collection can parse as a whole descriptor, so only the
    // collection count is bounded; whether any other cut fails is not checked.
    if (auto* d = std::get_if<ReportDescriptor>(&r)) EXPECT_LT(d->collections.size(), 3u) << n;
  }
}

}  // namespace
}  // namespace webhid
