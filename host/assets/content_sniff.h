// Recognising a file's type from its first bytes.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace assets {

// The content type that the bytes' leading signature proves, or nothing. Only binary
// formats with unambiguous magic numbers are recognised; text is left to the extension.
std::optional<std::string_view> sniffContentType(std::span<const std::uint8_t> bytes);

}  // namespace assets
