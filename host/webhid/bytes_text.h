#pragma once
// Report bytes as text: base64 on the page channel, hex in test scripts.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace webhid {

std::string base64Encode(std::span<const std::uint8_t> bytes);
// Strict RFC 4648 with padding; nothing for any other character, a bad length or bad padding.
std::optional<std::vector<std::uint8_t>> base64Decode(std::string_view text);
// "06 01 ff" or "0601FF"; nothing on an odd digit count or a non-hex character.
std::optional<std::vector<std::uint8_t>> parseHex(std::string_view text);

}  // namespace webhid
