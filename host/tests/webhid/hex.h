#pragma once
// Test helper: "06 01 FF" -> {0x06, 0x01, 0xFF}.

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

namespace webhid::test {

inline std::vector<std::uint8_t> hex(const std::string& text) {
  std::vector<std::uint8_t> out;
  std::istringstream in(text);
  std::string byte;
  while (in >> byte) out.push_back(static_cast<std::uint8_t>(std::stoul(byte, nullptr, 16)));
  return out;
}

}  // namespace webhid::test
