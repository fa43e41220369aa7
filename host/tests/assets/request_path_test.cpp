/*
 * Tests the request-path helpers one at a time. The helpers are toValidUtf8, which repairs bad
 * UTF-8, percentDecode, and normaliseRequestPath followed by assetKeyOf. The UTF-8 and
 * normalisation cases are parameterised tables, and each table gives gtest a readable case name.
 * The normalisation table checks both the path and the key derived from it for the same request,
 * so the two stages are tested together.
 */
#include <gtest/gtest.h>

#include <string>

#include "request_path.h"

namespace assets {
namespace {

// The UTF-8 encoding of U+FFFD. In the expected strings below, one copy stands for each ill-formed
// piece of the input.
const std::string kReplacement = "\xEF\xBF\xBD";

struct Utf8Case {
  const char* name;
  std::string input;
  std::string expected;
};

// Makes gtest print the case name on failure instead of raw bytes that may not be valid text.
void PrintTo(const Utf8Case& c, std::ostream* os) { *os << c.name; }

class ToValidUtf8 : public ::testing::TestWithParam<Utf8Case> {};

TEST_P(ToValidUtf8, ReplacesEachMaximalIllFormedSubpart) {
  EXPECT_EQ(toValidUtf8(GetParam().input), GetParam().expected);
}

// Each maximal ill-formed subpart becomes one replacement. A truncated but otherwise valid prefix
// such as E2 82 gives one replacement. Bytes that can never start or continue that sequence each
// give their own: the overlong C0 AF gives two, and the surrogate ED A0 80 gives three. In
// lead_after_lead, the second lead byte ends the first sequence and is then decoded normally.
INSTANTIATE_TEST_SUITE_P(
    Cases, ToValidUtf8,
    ::testing::Values(
        Utf8Case{"ascii", "svgs/a.svg", "svgs/a.svg"},
        Utf8Case{"two_byte", "h\xC3\xA4kchen", "h\xC3\xA4kchen"},
        Utf8Case{"four_byte", "\xF0\x9F\x90\xAD", "\xF0\x9F\x90\xAD"},
        Utf8Case{"lone_continuation", "a\x80" "b", "a" + kReplacement + "b"},
        Utf8Case{"invalid_byte", "\xFF", kReplacement},
        Utf8Case{"truncated_at_end", "a\xE2\x82", "a" + kReplacement},
        Utf8Case{"truncated_then_ascii", "\xE2\x82(", kReplacement + "("},
        Utf8Case{"bad_second_byte", "\xC3(", kReplacement + "("},
        Utf8Case{"overlong_two_byte", "\xC0\xAF", kReplacement + kReplacement},
        Utf8Case{"overlong_three_byte", "\xE0\x80\xAF", kReplacement + kReplacement + kReplacement},
        Utf8Case{"surrogate", "\xED\xA0\x80", kReplacement + kReplacement + kReplacement},
        Utf8Case{"above_max", "\xF4\x90\x80\x80",
                 kReplacement + kReplacement + kReplacement + kReplacement},
        Utf8Case{"lead_after_lead", "\xE2\xC3\xA4", kReplacement + "\xC3\xA4"}),
    [](const auto& info) { return std::string(info.param.name); });

// Hex digits are accepted in either case (%2e). An escape without two hex digits after the '%' is
// kept literally. %2F and %00 decode to a slash and a NUL byte, so decoding does no filtering.
TEST(PercentDecode, DecodesEscapesAndKeepsMalformedOnes) {
  EXPECT_EQ(percentDecode("arrow%2Dleft.svg"), "arrow-left.svg");
  EXPECT_EQ(percentDecode("read%20me%2etxt"), "read me.txt");
  EXPECT_EQ(percentDecode("%zz%4"), "%zz%4");
  EXPECT_EQ(percentDecode("%"), "%");
  EXPECT_EQ(percentDecode("100%"), "100%");
  EXPECT_EQ(percentDecode("%2F"), "/");
  EXPECT_EQ(percentDecode("%00"), std::string(1, '\0'));
}

// request is the raw input, path is what normaliseRequestPath returns, and key is assetKeyOf
// applied to that path.
struct NormaliseCase {
  const char* request;
  const char* path;
  const char* key;
};

void PrintTo(const NormaliseCase& c, std::ostream* os) { *os << '"' << c.request << '"'; }

class NormaliseRequestPath : public ::testing::TestWithParam<NormaliseCase> {};

TEST_P(NormaliseRequestPath, GivesThePathAndKey) {
  const std::string path = normaliseRequestPath(GetParam().request);
  EXPECT_EQ(path, GetParam().path);
  EXPECT_EQ(assetKeyOf(path), GetParam().key);
}

// As these cases show, index.html is chosen only for an empty request or a single slash. "//"
// loses one leading and one trailing slash and ends as "", with key "/". assetKeyOf prepends a
// slash, collapses repeated slashes and drops a trailing one. For example, "//svgs//a.svg" gives
// the path "/svgs//a.svg" and the key "/svgs/a.svg".
INSTANTIATE_TEST_SUITE_P(
    Cases, NormaliseRequestPath,
    ::testing::Values(NormaliseCase{"", "index.html", "/index.html"},
                      NormaliseCase{"/", "index.html", "/index.html"},
                      NormaliseCase{"/index.html", "index.html", "/index.html"},
                      NormaliseCase{"/detail", "detail", "/detail"},
                      NormaliseCase{"/detail/", "detail", "/detail"},
                      NormaliseCase{"/firmware/", "firmware", "/firmware"},
                      NormaliseCase{"svgs/icon_error.svg", "svgs/icon_error.svg", "/svgs/icon_error.svg"},
                      NormaliseCase{"//svgs//a.svg", "/svgs//a.svg", "/svgs/a.svg"},
                      NormaliseCase{"//", "", "/"},
                      NormaliseCase{"/svgs/arrow%2Dleft.svg", "svgs/arrow-left.svg", "/svgs/arrow-left.svg"},
                      // Only the one trailing slash is dropped, before decoding.
                      NormaliseCase{"/detail%2F", "detail/", "/detail"},
                      NormaliseCase{"/a//", "a/", "/a"}));

}  // namespace
}  // namespace assets
