// The fixture export's files as they are on disk, to compare the table's answers with.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace assets::testing {

inline std::filesystem::path fixtureDir() { return J7_ASSETS_FIXTURE_DIR; }

inline std::vector<std::uint8_t> fixtureFile(const std::string& relative) {
  std::ifstream in(fixtureDir() / relative, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace assets::testing
