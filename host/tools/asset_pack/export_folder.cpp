/*
 * Loads every regular file under a folder into memory and keys it by its path relative to that
 * folder, with a leading slash. It then sorts the list by key, so the result does not depend on
 * the order in which the directory is walked.
 */
#include "export_folder.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace asset_pack {
namespace fs = std::filesystem;

namespace {

std::vector<std::uint8_t> readWholeFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw std::runtime_error("cannot open " + file.string());
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                  std::istreambuf_iterator<char>());
  // Only bad() means a read failed; reaching end of file is the normal way this loop stops.
  if (in.bad()) throw std::runtime_error("cannot read " + file.string());
  return bytes;
}

}  // namespace

std::vector<ExportFile> readExportFolder(const fs::path& folder) {
  if (!fs::is_directory(folder))
    throw std::runtime_error("the export folder " + folder.string() +
                             " does not exist (build the web UI first)");
  std::vector<ExportFile> files;
  for (const auto& item : fs::recursive_directory_iterator(folder)) {
    if (!item.is_regular_file()) continue;
    // generic_string uses '/' on every platform, so a file at sub/a.js gets the key /sub/a.js.
    const std::string relative = fs::relative(item.path(), folder).generic_string();
    files.push_back({"/" + relative, readWholeFile(item.path())});
  }
  std::sort(files.begin(), files.end(),
            [](const ExportFile& a, const ExportFile& b) { return a.key < b.key; });
  return files;
}

}  // namespace asset_pack
