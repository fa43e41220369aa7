// The content-security-policy source expression of a script: "'sha256-<base64>'".
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace asset_pack {

std::string scriptHashOf(std::span<const std::uint8_t> script);

}  // namespace asset_pack
