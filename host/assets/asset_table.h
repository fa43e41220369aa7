// The web UI compiled into the executable: a read-only table of Brotli streams laid out
// with a displacement perfect hash, and the rules that turn a request path into a file.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace assets {

struct AssetEntry {
  std::string_view key;                // absolute web path, e.g. "/index.html"
  std::span<const std::uint8_t> data;  // the whole file as one Brotli stream
};

struct AssetTable {
  std::span<const AssetEntry> entries;  // in hash order, one slot per entry
  std::span<const std::array<std::uint32_t, 2>> displacements;
  std::uint64_t hashKey;
  std::span<const std::string_view> scriptHashes;  // "'sha256-<base64>'" per script
};

// The table generated at build time from the UI's static export (target j7_assets_embedded).
const AssetTable& embeddedAssetTable();

// The unpacked bytes of the entry whose key equals `key` byte for byte; nothing on a miss
// or when the stored stream does not decode.
std::optional<std::vector<std::uint8_t>> lookupAsset(const AssetTable& table, std::string_view key);

struct ResolvedAsset {
  std::string path;                // the request path after normalisation, for the content type
  std::vector<std::uint8_t> bytes; // the file that answers it (at worst "/index.html")
};

// Turns the path of a request (origin, query and fragment already cut off) into the file
// that answers it, falling back to "<p>.html", "<p>/index.html" and finally "/index.html".
ResolvedAsset resolveAssetRequest(const AssetTable& table, std::string_view requestPath);

// The Content-Type for an answer: by extension for ".svg", otherwise by the bytes' leading
// signature, otherwise by the extension table.
std::string assetContentType(std::string_view requestedPath, std::span<const std::uint8_t> bytes);

// The part of a request URL's path that takes part in the lookup: everything before the
// first "?" or "#".
std::string_view cutQueryAndFragment(std::string_view urlPath);

// Receives the resolver's debug lines ("Asset `P` not found; fallback to ..."). Default: none.
void setDebugSink(std::function<void(std::string_view)> sink);

}  // namespace assets
