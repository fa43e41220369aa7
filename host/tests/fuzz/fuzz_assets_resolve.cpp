// libFuzzer target: any request path the page (or a hostile page) can send must resolve to
// a file with a content type, without crashing, hanging or touching memory it should not.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "asset_table.h"
#include "brotli_stream.h"
#include "fixture_table.h"
#include "request_path.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool sinkInstalled = [] {
    assets::setDebugSink([](std::string_view line) {
      if (!line.starts_with("Asset `")) std::abort();
    });
    return true;
  }();
  (void)sinkInstalled;

  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const assets::AssetTable& table = assets::fixtureAssetTable();

  const std::string_view path = assets::cutQueryAndFragment(input);
  if (path.find_first_of("?#") != std::string_view::npos) std::abort();

  const assets::ResolvedAsset answer = assets::resolveAssetRequest(table, path);
  if (answer.bytes.empty()) std::abort();                          // index.html always answers
  if (assets::toValidUtf8(answer.path) != answer.path) std::abort();  // decoded path is UTF-8
  if (assets::assetContentType(answer.path, answer.bytes).empty()) std::abort();

  // Raw keys and raw bytes as a stored stream: a miss at worst.
  (void)assets::lookupAsset(table, input);
  (void)assets::decodeBrotliStream({data, size});
  return 0;
}
