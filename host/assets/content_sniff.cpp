#include "content_sniff.h"

#include <algorithm>

namespace assets {
namespace {

bool hasAt(std::span<const std::uint8_t> bytes, std::size_t offset, std::string_view signature) {
  if (bytes.size() < offset + signature.size()) return false;
  return std::equal(signature.begin(), signature.end(), bytes.begin() + offset,
                    [](char s, std::uint8_t b) { return static_cast<std::uint8_t>(s) == b; });
}

struct Signature {
  std::size_t offset;
  std::string_view magic;
  std::string_view contentType;
};

using namespace std::string_view_literals;

// Checked in order; the first match wins.
constexpr Signature kSignatures[] = {
    {0, "\x89PNG\r\n\x1a\n"sv, "image/png"},
    {0, "\0\0\1\0"sv, "image/vnd.microsoft.icon"},
    {0, "GIF87a"sv, "image/gif"},
    {0, "GIF89a"sv, "image/gif"},
    {0, "\xFF\xD8\xFF"sv, "image/jpeg"},
    {0, "%PDF-"sv, "application/pdf"},
    {0, "PK\3\4"sv, "application/zip"},
    {0, "PK\5\6"sv, "application/zip"},
    {0, "\0asm"sv, "application/wasm"},
    {0, "\x1F\x8B"sv, "application/gzip"},
    {0, "wOFF"sv, "font/woff"},
    {0, "wOF2"sv, "font/woff2"},
    {0, "OTTO"sv, "font/otf"},
    {0, "\0\1\0\0\0"sv, "font/ttf"},
};

}  // namespace

std::optional<std::string_view> sniffContentType(std::span<const std::uint8_t> bytes) {
  for (const Signature& s : kSignatures)
    if (hasAt(bytes, s.offset, s.magic)) return s.contentType;
  // RIFF containers name their format at offset 8.
  if (hasAt(bytes, 0, "RIFF") && hasAt(bytes, 8, "WEBP")) return "image/webp";
  // ISO media files start with a size and a "ftyp" box whose brand tells images from video.
  if (hasAt(bytes, 4, "ftyp")) {
    if (hasAt(bytes, 8, "avif") || hasAt(bytes, 8, "avis")) return "image/avif";
    if (hasAt(bytes, 8, "isom") || hasAt(bytes, 8, "mp41") || hasAt(bytes, 8, "mp42"))
      return "video/mp4";
  }
  return std::nullopt;
}

}  // namespace assets
