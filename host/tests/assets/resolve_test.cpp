/*
 * Tests resolveAssetRequest against the fixture table, from request text to served bytes and
 * content type. A request is decoded and normalised, then looked up through a fallback chain that
 * ends at index.html. assetContentType takes the type from the answer's path and bytes. A sink set
 * with setDebugSink receives one line per fallback step. The last test checks that many threads
 * resolving at once get the same answers.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "asset_table.h"
#include "fixture_files.h"
#include "fixture_table.h"

namespace assets {
namespace {

using testing::fixtureFile;

// The bytes of servedFile are expected, and contentType is computed from the answer's path and
// bytes. This is why a missing script is served as index.html yet is still typed text/javascript.
struct RequestCase {
  const char* name;
  std::string request;  // as the shell passes it: origin, query and fragment cut off
  const char* servedFile;
  const char* contentType;
};

void PrintTo(const RequestCase& c, std::ostream* os) { *os << c.name; }

class ResolveRequest : public ::testing::TestWithParam<RequestCase> {};

// Stops the case when its fixture is absent, so the bytes are never compared with an empty vector.
TEST_P(ResolveRequest, ServesTheFileWithItsType) {
  const RequestCase& c = GetParam();
  const ResolvedAsset answer = resolveAssetRequest(fixtureAssetTable(), c.request);
  const auto expected = fixtureFile(c.servedFile);
  ASSERT_FALSE(expected.empty()) << "fixture file missing: " << c.servedFile;
  EXPECT_EQ(answer.bytes, expected);
  EXPECT_EQ(assetContentType(answer.path, answer.bytes), c.contentType);
}

// Shared with the thread test below.
const std::string kScript = "/_next/static/chunks/app/page-3e1b77.js";

// The lookup is case-sensitive: "/LOGO.PNG" misses and falls back to index.html, then gets
// text/html. The .fot firmware image is served as text/html. A bad escape in a .svg name also
// falls back to index.html, but the type stays image/svg+xml because the path still ends in .svg.
INSTANTIATE_TEST_SUITE_P(
    Fixture, ResolveRequest,
    ::testing::Values(
        RequestCase{"root", "/", "index.html", "text/html"},
        RequestCase{"empty", "", "index.html", "text/html"},
        RequestCase{"index", "/index.html", "index.html", "text/html"},
        RequestCase{"page_without_extension", "/detail", "detail.html", "text/html"},
        RequestCase{"page_with_trailing_slash", "/detail/", "detail.html", "text/html"},
        RequestCase{"page_with_query_cut_by_shell",
                    std::string(cutQueryAndFragment("/detail?productName=USB%20DONGLE")),
                    "detail.html", "text/html"},
        RequestCase{"payload_with_router_query_cut_by_shell",
                    std::string(cutQueryAndFragment("/index.txt?_rsc=3lb4g")), "index.txt",
                    "text/plain"},
        RequestCase{"second_payload", "/detail.txt", "detail.txt", "text/plain"},
        RequestCase{"segment_payload", "/detail/__next._tree.txt", "detail/__next._tree.txt",
                    "text/plain"},
        RequestCase{"script", kScript, "_next/static/chunks/app/page-3e1b77.js", "text/javascript"},
        RequestCase{"style_sheet", "/_next/static/css/site-5f0c2a.css",
                    "_next/static/css/site-5f0c2a.css", "text/css"},
        RequestCase{"escaped_hyphen", "/svgs/arrow%2Dleft.svg", "svgs/arrow-left.svg",
                    "image/svg+xml"},
        RequestCase{"relative_icon", "svgs/icon_error.svg", "svgs/icon_error.svg", "image/svg+xml"},
        RequestCase{"escaped_utf8_name", "/svgs/h%C3%A4kchen.svg", "svgs/h\xC3\xA4kchen.svg",
                    "image/svg+xml"},
        RequestCase{"escaped_space", "/docs/read%20me.txt", "docs/read me.txt", "text/plain"},
        RequestCase{"png_by_signature", "/logo.png", "logo.png", "image/png"},
        RequestCase{"icon_by_signature", "/favicon.ico", "favicon.ico", "image/vnd.microsoft.icon"},
        RequestCase{"folder_with_index", "/docs", "docs/index.html", "text/html"},
        RequestCase{"folder_without_index", "/firmware/", "index.html", "text/html"},
        RequestCase{"firmware_image", "/firmware/test-image.fot", "firmware/test-image.fot",
                    "text/html"},
        RequestCase{"missing_script", "/_next/static/chunks/404-000000.js", "index.html",
                    "text/javascript"},
        RequestCase{"missing_style_sheet", "/_next/static/css/gone.css", "index.html", "text/css"},
        RequestCase{"unknown_path", "/no/such/page", "index.html", "text/html"},
        RequestCase{"invalid_utf8_escape", "/svgs/h%C3kchen.svg", "index.html", "image/svg+xml"},
        RequestCase{"wrong_case", "/LOGO.PNG", "index.html", "text/html"}),
    [](const auto& info) { return std::string(info.param.name); });

// Decoding comes before the UTF-8 repair. %C3 followed by 'k' is a truncated sequence and gives
// one U+FFFD, and %FF gives another. The answer's path holds the repaired text.
TEST(ResolveRequest, InvalidUtf8EscapesBecomeTheReplacementCharacter) {
  const ResolvedAsset answer = resolveAssetRequest(fixtureAssetTable(), "/svgs/h%C3kchen%FF.svg");
  EXPECT_EQ(answer.path, "svgs/h\xEF\xBF\xBDkchen\xEF\xBF\xBD.svg");
}

// The "%20" in the query is decoded to a space, so the query becomes part of the path, misses
// every key and falls back to index.html.
TEST(ResolveRequest, AQueryLeftOnThePathTakesPartInTheLookup) {
  // The shell must cut it (cutQueryAndFragment); otherwise the page is not found.
  const ResolvedAsset answer =
      resolveAssetRequest(fixtureAssetTable(), "/detail?productName=USB%20DONGLE");
  EXPECT_EQ(answer.path, "detail?productName=USB DONGLE");
  EXPECT_EQ(answer.bytes, fixtureFile("index.html"));
}

// The cut is made at whichever of '?' or '#' comes first, so "/a#b?c" gives "/a". No
// percent-decoding happens here.
TEST(CutQueryAndFragment, KeepsWhatComesBeforeTheFirstQuestionMarkOrHash) {
  EXPECT_EQ(cutQueryAndFragment("/detail?productName=USB%20DONGLE"), "/detail");
  EXPECT_EQ(cutQueryAndFragment("/index.txt?_rsc=abc#top"), "/index.txt");
  EXPECT_EQ(cutQueryAndFragment("/a#b?c"), "/a");
  EXPECT_EQ(cutQueryAndFragment("/svgs/arrow%2Dleft.svg"), "/svgs/arrow%2Dleft.svg");
  EXPECT_EQ(cutQueryAndFragment("?only"), "");
  EXPECT_EQ(cutQueryAndFragment(""), "");
}

// Collects each debug line in lines. TearDown sets the sink back to nullptr so that later tests
// never write into this fixture's vector after it is destroyed.
class DebugLines : public ::testing::Test {
 protected:
  void SetUp() override {
    setDebugSink([this](std::string_view line) { lines.emplace_back(line); });
  }
  void TearDown() override { setDebugSink(nullptr); }
  std::vector<std::string> lines;
};

TEST_F(DebugLines, NoneWhenTheFirstKeyHits) {
  resolveAssetRequest(fixtureAssetTable(), "/");
  resolveAssetRequest(fixtureAssetTable(), "/logo.png");
  EXPECT_TRUE(lines.empty());
}

// Trace: "/detail/" normalises to "detail", which misses. "detail.html" then hits, so exactly one
// line is written.
TEST_F(DebugLines, OnePerFallbackNamingTheNextTry) {
  resolveAssetRequest(fixtureAssetTable(), "/detail/");
  EXPECT_EQ(lines, std::vector<std::string>{"Asset `detail` not found; fallback to detail.html"});
}

// The chain order is the path, path.html, path/index.html and finally index.html. Every line names
// the original path and the candidate tried next.
TEST_F(DebugLines, TheWholeChainForAFolderWithoutIndex) {
  resolveAssetRequest(fixtureAssetTable(), "/firmware/");
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "Asset `firmware` not found; fallback to firmware.html",
                       "Asset `firmware` not found; fallback to firmware/index.html",
                       "Asset `firmware` not found; fallback to index.html",
                   }));
}

// The line shows the path after percent-decoding, not the raw request.
TEST_F(DebugLines, NameTheDecodedPath) {
  resolveAssetRequest(fixtureAssetTable(), "/docs/read%20me");
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.front(), "Asset `docs/read me` not found; fallback to docs/read me.html");
}

// The expected bytes are computed once on this thread. Then 8 threads each make 50 rounds over the
// 5 requests. Each thread counts only into its own mismatches slot, so the counters share no
// writes. A do-nothing sink swallows the fallback lines for the duration of the run.
TEST(ResolveRequest, GivesTheSameAnswersFromManyThreads) {
  setDebugSink([](std::string_view) {});
  const std::vector<std::string> requests = {"/", "/detail", "/logo.png", "/firmware/", kScript};
  std::vector<std::vector<std::uint8_t>> expected;
  for (const auto& r : requests) expected.push_back(resolveAssetRequest(fixtureAssetTable(), r).bytes);

  std::vector<int> mismatches(8, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([&, t] {
      for (int round = 0; round < 50; ++round)
        for (std::size_t i = 0; i < requests.size(); ++i)
          if (resolveAssetRequest(fixtureAssetTable(), requests[i]).bytes != expected[i])
            ++mismatches[t];
    });
  for (auto& th : threads) th.join();
  setDebugSink(nullptr);
  EXPECT_EQ(mismatches, std::vector<int>(8, 0));
}

}  // namespace
}  // namespace assets
