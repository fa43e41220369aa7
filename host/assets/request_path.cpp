#include "request_path.h"

#include <optional>

namespace assets {
namespace {

std::optional<unsigned> hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return std::nullopt;
}

constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";

bool inRange(unsigned char c, unsigned char low, unsigned char high) {
  return c >= low && c <= high;
}

// Length of the well-formed sequence a lead byte starts, with the allowed range of the
// second byte (the later ones are always 0x80..0xBF). Length 0: the byte cannot lead.
struct LeadInfo {
  std::size_t length;
  unsigned char secondLow, secondHigh;
};

LeadInfo leadInfo(unsigned char lead) {
  if (lead < 0x80) return {1, 0, 0};
  if (inRange(lead, 0xC2, 0xDF)) return {2, 0x80, 0xBF};
  if (lead == 0xE0) return {3, 0xA0, 0xBF};  // no overlong forms
  if (lead == 0xED) return {3, 0x80, 0x9F};  // no surrogates
  if (inRange(lead, 0xE1, 0xEF)) return {3, 0x80, 0xBF};
  if (lead == 0xF0) return {4, 0x90, 0xBF};
  if (lead == 0xF4) return {4, 0x80, 0x8F};  // nothing above U+10FFFF
  if (inRange(lead, 0xF1, 0xF3)) return {4, 0x80, 0xBF};
  return {0, 0, 0};
}

}  // namespace

std::string percentDecode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size()) {
      const auto high = hexValue(text[i + 1]);
      const auto low = hexValue(text[i + 2]);
      if (high && low) {
        out.push_back(static_cast<char>(*high << 4 | *low));
        i += 2;
        continue;
      }
    }
    out.push_back(text[i]);
  }
  return out;
}

std::string toValidUtf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  std::size_t i = 0;
  while (i < bytes.size()) {
    const auto lead = static_cast<unsigned char>(bytes[i]);
    const LeadInfo info = leadInfo(lead);
    if (info.length == 1) {
      out.push_back(bytes[i++]);
      continue;
    }
    if (info.length == 0) {
      out += kReplacementCharacter;
      ++i;
      continue;
    }
    // Take continuation bytes while they fit; the first misfit ends the maximal subpart
    // and is looked at again as a possible lead byte.
    std::size_t taken = 1;
    while (taken < info.length && i + taken < bytes.size()) {
      const auto c = static_cast<unsigned char>(bytes[i + taken]);
      const bool fits =
          taken == 1 ? inRange(c, info.secondLow, info.secondHigh) : inRange(c, 0x80, 0xBF);
      if (!fits) break;
      ++taken;
    }
    if (taken == info.length)
      out.append(bytes.substr(i, taken));
    else
      out += kReplacementCharacter;
    i += taken;
  }
  return out;
}

std::string normaliseRequestPath(std::string_view requestPath) {
  if (requestPath.ends_with('/')) requestPath.remove_suffix(1);
  std::string path = toValidUtf8(percentDecode(requestPath));
  if (path.empty()) return "index.html";
  if (path.front() == '/') path.erase(0, 1);
  return path;
}

std::string assetKeyOf(std::string_view path) {
  std::string key = "/";
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    if (end > start) {
      if (key.size() > 1) key.push_back('/');
      key.append(path.substr(start, end - start));
    }
    start = end + 1;
  }
  return key;
}

}  // namespace assets
