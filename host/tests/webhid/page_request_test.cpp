/*
 * Feeds page messages, as nlohmann::json values, through parsePageRequest and checks both sides of
 * its variant result: a PageRequest with typed fields for good input, or a PageError named
 * TypeError whose message names the bad field. One parameterised test runs a table of bad bodies,
 * most built by send(), which edits a valid sendReport body one key at a time. The base64 and hex
 * helpers that turn page text into bytes are tested on their own at the end.
 */
#include "webhid/page_request.h"

#include <gtest/gtest.h>

#include "webhid/bytes_text.h"

namespace webhid {
namespace {

using nlohmann::json;

TEST(PageRequest, ReadsAWellFormedSendReport) {
  // The data field is base64: "8AEC" is the three bytes 0xF0 0x01 0x02 checked below, and 240 is
  // the same 0xF0 used as a report id.
  auto r = parsePageRequest(json{{"op", "sendReport"}, {"deviceId", 3}, {"reportId", 240}, {"data", "8AEC"}});
  ASSERT_TRUE(std::holds_alternative<PageRequest>(r)) << std::get<PageError>(r).text();
  const auto& req = std::get<PageRequest>(r);
  EXPECT_EQ(req.op, PageOp::SendReport);
  EXPECT_EQ(req.deviceId, 3u);
  EXPECT_EQ(req.reportId, 240);
  EXPECT_EQ(req.data, (std::vector<std::uint8_t>{0xF0, 0x01, 0x02}));
}

// Numbers from the page may be JSON doubles; a whole value such as 7.0 is taken as an integer,
// while 1.5 in the rejection table is refused. A reportId of 0.0 is accepted.
TEST(PageRequest, NumbersMayArriveAsWholeDoubles) {
  auto r = parsePageRequest(json{{"op", "receiveFeatureReport"}, {"deviceId", 7.0}, {"reportId", 0.0}});
  ASSERT_TRUE(std::holds_alternative<PageRequest>(r));
  EXPECT_EQ(std::get<PageRequest>(r).deviceId, 7u);
}

TEST(PageRequest, RequestDeviceTakesFiltersAndExclusions) {
  auto r = parsePageRequest(json::parse(
      R"({"op": "requestDevice", "filters": [{"usagePage": 65281, "usage": 16}],
          "exclusionFilters": [{"vendorId": 1}]})"));
  ASSERT_TRUE(std::holds_alternative<PageRequest>(r)) << std::get<PageError>(r).text();
  EXPECT_EQ(std::get<PageRequest>(r).filters.size(), 1u);
  EXPECT_EQ(std::get<PageRequest>(r).exclusionFilters.size(), 1u);
}

struct BadMessage {
  const char* name;
  json body;
  const char* messagePart;
};

class PageRequestRejects : public ::testing::TestWithParam<BadMessage> {};

// Every bad body must fail under the name TypeError, and the row's messagePart only has to appear
// somewhere in the message, so the wording around the field name is free to change.
TEST_P(PageRequestRejects, WithATypeError) {
  auto r = parsePageRequest(GetParam().body);
  ASSERT_TRUE(std::holds_alternative<PageError>(r)) << GetParam().body.dump();
  const auto& e = std::get<PageError>(r);
  EXPECT_EQ(e.name, "TypeError");
  EXPECT_NE(e.message.find(GetParam().messagePart), std::string::npos) << e.message;
}

// Applies each key of extra to a valid sendReport body: a null value removes that key, so a row
// can test a missing field, and any other value replaces it. Only that key differs from the valid
// body, so the failure can be pinned on it.
json send(json extra) {
  json base = {{"op", "sendReport"}, {"deviceId", 1}, {"reportId", 1}, {"data", "AA=="}};
  for (auto& [k, v] : extra.items()) {
    if (v.is_null()) {
      base.erase(k);
    } else {
      base[k] = v;
    }
  }
  return base;
}

// Row names become test names through the last argument, so each must be unique and a valid
// identifier. The deviceId rows require a positive whole number, and 9007199254740993 is 2^53 + 1,
// which a double cannot hold exactly. reportId must fit 0..255 and a boolean does not count.
// DataTooLong has 21848 characters, a multiple of four, which would decode to 16386 bytes, so only
// the length can fail.
INSTANTIATE_TEST_SUITE_P(
    Table, PageRequestRejects,
    ::testing::Values(
        BadMessage{"NotAnObject", json::array({1, 2}), "must be an object"},
        BadMessage{"NoOp", json{{"deviceId", 1}}, "'op'"},
        BadMessage{"OpNotText", json{{"op", 5}}, "'op'"},
        BadMessage{"UnknownOp", json{{"op", "format"}}, "Unknown HID operation"},
        BadMessage{"MissingDevice", send({{"deviceId", nullptr}}), "'deviceId'"},
        BadMessage{"DeviceZero", send({{"deviceId", 0}}), "'deviceId'"},
        BadMessage{"DeviceNegative", send({{"deviceId", -4}}), "'deviceId'"},
        BadMessage{"DeviceText", send({{"deviceId", "1"}}), "'deviceId'"},
        BadMessage{"DeviceFraction", send({{"deviceId", 1.5}}), "'deviceId'"},
        BadMessage{"DeviceBeyondExactDoubles", send({{"deviceId", 9007199254740993ULL}}), "'deviceId'"},
        BadMessage{"ReportIdMissing", send({{"reportId", nullptr}}), "'reportId'"},
        BadMessage{"ReportId256", send({{"reportId", 256}}), "'reportId'"},
        BadMessage{"ReportIdNegative", send({{"reportId", -1}}), "'reportId'"},
        BadMessage{"ReportIdBool", send({{"reportId", true}}), "'reportId'"},
        BadMessage{"DataMissing", send({{"data", nullptr}}), "'data'"},
        BadMessage{"DataArray", send({{"data", json::array({1, 2})}}), "'data'"},
        BadMessage{"DataNotBase64", send({{"data", "!!!!"}}), "base64"},
        BadMessage{"DataBadPadding", send({{"data", "AAA"}}), "base64"},
        BadMessage{"DataTooLong", send({{"data", std::string(21848, 'A')}}), "longer than"},
        BadMessage{"FeatureWithoutReportId",
                   json{{"op", "receiveFeatureReport"}, {"deviceId", 1}}, "'reportId'"},
        BadMessage{"RequestWithoutFilters", json{{"op", "requestDevice"}}, "'filters'"},
        BadMessage{"RequestFiltersNotList", json{{"op", "requestDevice"}, {"filters", 1}}, "list"},
        BadMessage{"RequestEmptyExclusions",
                   json{{"op", "requestDevice"}, {"filters", json::array()},
                        {"exclusionFilters", json::array()}},
                   "must not be empty"},
        BadMessage{"ScriptNotObject", json{{"op", "script"}, {"command", "unplug"}}, "'command'"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Base64, RoundTripsAndRefusesNonCanonicalText) {
  // Lengths 0 to 69 cover every remainder modulo 3, so each padding case is round-tripped; i * 37
  // + 11 wraps in the byte cast and gives varied values.
  for (std::size_t n = 0; n < 70; ++n) {
    std::vector<std::uint8_t> bytes(n);
    for (std::size_t i = 0; i < n; ++i) bytes[i] = static_cast<std::uint8_t>(i * 37 + 11);
    EXPECT_EQ(base64Decode(base64Encode(bytes)), bytes) << n;
  }
  EXPECT_EQ(base64Decode("8A=="), (std::vector<std::uint8_t>{0xF0}));
  EXPECT_FALSE(base64Decode("8B=="));  // stray bits in the last sextet
  // Padding may only end the text, and a line break is not skipped.
  EXPECT_FALSE(base64Decode("A=AA"));
  EXPECT_FALSE(base64Decode("AA\nA"));
  // parseHex needs whole two-digit bytes: an odd digit count or a space inside a byte fails, while
  // spaces between bytes and lowercase digits are accepted.
  EXPECT_FALSE(parseHex("F"));
  EXPECT_FALSE(parseHex("F 0"));
  EXPECT_EQ(parseHex("f0 01ab"), (std::vector<std::uint8_t>{0xF0, 0x01, 0xAB}));
}

}  // namespace
}  // namespace webhid
