/*
 * Maps a request path to the bytes that answer it, normalising the path once and then trying up to
 * four table keys in a fixed order until one decodes.
 */
#include <string>

#include "asset_table.h"
#include "debug_log.h"
#include "request_path.h"

namespace assets {
namespace {

void logFallback(std::string_view path, std::string_view next) {
  std::string line = "Asset `";
  line.append(path).append("` not found; fallback to ").append(next);
  writeDebugLine(line);
}

}  // namespace

std::string_view cutQueryAndFragment(std::string_view urlPath) {
  return urlPath.substr(0, urlPath.find_first_of("?#"));
}

ResolvedAsset resolveAssetRequest(const AssetTable& table, std::string_view requestPath) {
  // answer.path stays the normalised request path even when a fallback supplies the bytes.
  ResolvedAsset answer{normaliseRequestPath(requestPath), {}};
  const std::string& path = answer.path;

  // Each candidate is tried in turn; the log names the next one before it is tried.
  if (auto bytes = lookupAsset(table, assetKeyOf(path))) {
    answer.bytes = std::move(*bytes);
    return answer;
  }
  // For "/detail/", path is "detail", so the exact key "/detail" is tried first and "/detail.html"
  // next.
  const std::string asPage = path + ".html";
  logFallback(path, asPage);
  if (auto bytes = lookupAsset(table, assetKeyOf(asPage))) {
    answer.bytes = std::move(*bytes);
    return answer;
  }
  const std::string asFolder = path + "/index.html";
  logFallback(path, asFolder);
  if (auto bytes = lookupAsset(table, assetKeyOf(asFolder))) {
    answer.bytes = std::move(*bytes);
    return answer;
  }
  logFallback(path, "index.html");
  // If even "/index.html" is missing or fails to decode, bytes are returned empty.
  if (auto bytes = lookupAsset(table, "/index.html")) answer.bytes = std::move(*bytes);
  return answer;
}

}  // namespace assets
