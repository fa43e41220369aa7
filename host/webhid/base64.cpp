/*
 * Converts report bytes to and from text: base64 with '=' padding both ways, and hex for parsing
 * only. The decoder and the hex parser give back nothing on any malformed input rather than
 * partial bytes. sextet and hexDigit map one character to its value, or to -1, which their callers
 * take as a rejection.
 */
#include "bytes_text.h"

namespace webhid {

namespace {
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int sextet(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}
}  // namespace

std::string base64Encode(std::span<const std::uint8_t> bytes) {
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  // Each whole group of three bytes packs into 24 bits and becomes four 6-bit indices; bytes 4D 61
  // 6E give v = 0x4D616E, indices 19, 22, 5, 46, and the text "TWFu".
  for (; i + 3 <= bytes.size(); i += 3) {
    const std::uint32_t v = (bytes[i] << 16) | (bytes[i + 1] << 8) | bytes[i + 2];
    out += kAlphabet[v >> 18];
    out += kAlphabet[(v >> 12) & 63];
    out += kAlphabet[(v >> 6) & 63];
    out += kAlphabet[v & 63];
  }
  // One leftover byte gives two characters and "==", two leftover bytes give three characters and
  // "=". No leftover adds nothing, so empty input gives an empty string.
  if (bytes.size() - i == 1) {
    const std::uint32_t v = bytes[i] << 16;
    out += kAlphabet[v >> 18];
    out += kAlphabet[(v >> 12) & 63];
    out += "==";
  } else if (bytes.size() - i == 2) {
    const std::uint32_t v = (bytes[i] << 16) | (bytes[i + 1] << 8);
    out += kAlphabet[v >> 18];
    out += kAlphabet[(v >> 12) & 63];
    out += kAlphabet[(v >> 6) & 63];
    out += '=';
  }
  return out;
}

std::optional<std::vector<std::uint8_t>> base64Decode(std::string_view text) {
  if (text.size() % 4 != 0) return std::nullopt;
  std::vector<std::uint8_t> out;
  out.reserve(text.size() / 4 * 3);
  for (std::size_t i = 0; i < text.size(); i += 4) {
    const bool last = i + 4 == text.size();
    // Padding counts only in the last group: "QQ==" gives 2 and "QUI=" gives 1. An '=' anywhere
    // else reaches sextet and rejects the text.
    const int pad = last ? (text[i + 3] == '=') + (text[i + 2] == '=' && text[i + 3] == '=') : 0;
    int s[4];
    for (int k = 0; k < 4 - pad; ++k) {
      s[k] = sextet(text[i + k]);
      if (s[k] < 0) return std::nullopt;
    }
    if (pad == 0) {
      out.push_back(static_cast<std::uint8_t>((s[0] << 2) | (s[1] >> 4)));
      out.push_back(static_cast<std::uint8_t>(((s[1] & 15) << 4) | (s[2] >> 2)));
      out.push_back(static_cast<std::uint8_t>(((s[2] & 3) << 6) | s[3]));
    } else if (pad == 1) {
      // Three sextets carry 18 bits but only 16 are data, so the low 2 bits of the third must be
      // zero; this leaves one accepted spelling per byte pair.
      if (s[2] & 3) return std::nullopt;  // non-canonical trailing bits
      out.push_back(static_cast<std::uint8_t>((s[0] << 2) | (s[1] >> 4)));
      out.push_back(static_cast<std::uint8_t>(((s[1] & 15) << 4) | (s[2] >> 2)));
    } else {
      // Two sextets carry 12 bits for one byte, so the low 4 bits of the second must be zero.
      if (s[1] & 15) return std::nullopt;
      out.push_back(static_cast<std::uint8_t>((s[0] << 2) | (s[1] >> 4)));
    }
  }
  return out;
}

std::optional<std::vector<std::uint8_t>> parseHex(std::string_view text) {
  std::vector<std::uint8_t> out;
  int high = -1;
  for (char c : text) {
    // Separators may stand only between whole bytes: "0601" and "06 01" pass, "0 601" fails. Empty
    // text gives an empty vector.
    if (c == ' ' || c == '\n' || c == '\t' || c == ',') {
      if (high >= 0) return std::nullopt;  // a lone digit inside the text
      continue;
    }
    const int d = hexDigit(c);
    if (d < 0) return std::nullopt;
    if (high < 0) {
      high = d;
    } else {
      out.push_back(static_cast<std::uint8_t>((high << 4) | d));
      high = -1;
    }
  }
  if (high >= 0) return std::nullopt;
  return out;
}

}  // namespace webhid
