// Reading the static export of the web UI: every regular file becomes one entry.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace asset_pack {

struct ExportFile {
  std::string key;  // "/" + the path inside the folder, "/" separated
  std::vector<std::uint8_t> bytes;
};

// All files below `folder`, sorted by key. Throws std::runtime_error when the folder cannot
// be read.
std::vector<ExportFile> readExportFolder(const std::filesystem::path& folder);

}  // namespace asset_pack
