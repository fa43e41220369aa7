/*
 * Chooses a Content-Type for an asset: an SVG name decides first, then a recognised binary
 * signature of the bytes, then the extension table, with text/html for anything unmatched.
 */
#include <string>

#include "asset_table.h"
#include "content_sniff.h"

namespace assets {
namespace {

struct ExtensionType {
  std::string_view extension;
  std::string_view contentType;
};

// Compared exactly: "PNG" is not "png".
constexpr ExtensionType kExtensionTypes[] = {
    {"css", "text/css"},          {"less", "text/css"},
    {"sass", "text/css"},         {"styl", "text/css"},
    {"csv", "text/csv"},          {"html", "text/html"},
    {"ico", "image/vnd.microsoft.icon"},
    {"js", "text/javascript"},    {"mjs", "text/javascript"},
    {"json", "application/json"}, {"jsonld", "application/ld+json"},
    {"mp4", "video/mp4"},         {"bin", "application/octet-stream"},
    {"rtf", "application/rtf"},   {"svg", "image/svg+xml"},
    {"txt", "text/plain"},
};

// The extension is all text after the last dot anywhere in the path, so "/a.b/c" gives "b/c" and
// misses; a path without a dot is compared whole.
std::string_view typeByExtension(std::string_view path) {
  const std::size_t dot = path.rfind('.');
  const std::string_view extension = dot == std::string_view::npos ? path : path.substr(dot + 1);
  for (const ExtensionType& e : kExtensionTypes)
    if (e.extension == extension) return e.contentType;
  // Unknown or absent extensions, as in "/detail", are served as HTML.
  return "text/html";
}

}  // namespace

std::string assetContentType(std::string_view requestedPath, std::span<const std::uint8_t> bytes) {
  // An SVG is text; a sniffer could take it for anything, so its name decides.
  if (requestedPath.ends_with(".svg")) return std::string(typeByExtension(requestedPath));
  // A sniffed text/plain never wins over the extension.
  if (auto sniffed = sniffContentType(bytes); sniffed && *sniffed != "text/plain")
    return std::string(*sniffed);
  return std::string(typeByExtension(requestedPath));
}

}  // namespace assets
