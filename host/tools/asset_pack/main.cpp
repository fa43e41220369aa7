// asset_pack: turns the web UI's static export into the C++ source of the asset table.
//
//   asset_pack [--function NAME] [--quality 0-11] <export folder> <output .cpp>
//
// Every file becomes one entry, compressed on its own; the entries are laid out with a
// displacement perfect hash so the host finds a file with one hash and one comparison.
#include <algorithm>
#include <charconv>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "brotli_stream.h"
#include "compress.h"
#include "export_folder.h"
#include "perfect_hash.h"
#include "script_hash.h"
#include "table_layout.h"
#include "table_source.h"

namespace fs = std::filesystem;
using namespace asset_pack;

namespace {

struct Options {
  fs::path folder;
  fs::path output;
  std::string functionName = "embeddedAssetTable";
  int quality = kBestQuality;
};

[[noreturn]] void usage() {
  std::cerr << "usage: asset_pack [--function NAME] [--quality 0-11] <export folder> <output .cpp>\n";
  std::exit(2);
}

Options parseOptions(int argc, char** argv) {
  Options options;
  std::vector<std::string> positional;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--function" && i + 1 < argc) {
      options.functionName = argv[++i];
    } else if (arg == "--quality" && i + 1 < argc) {
      const std::string value = argv[++i];
      auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), options.quality);
      if (error != std::errc() || end != value.data() + value.size() || options.quality < 0 ||
          options.quality > 11)
        usage();
    } else if (arg.starts_with("--")) {
      usage();
    } else {
      positional.push_back(arg);
    }
  }
  if (positional.size() != 2) usage();
  options.folder = positional[0];
  options.output = positional[1];
  return options;
}

// Compresses every file, spread over the machine's cores: best-quality Brotli is slow.
std::vector<std::vector<std::uint8_t>> compressAll(const std::vector<ExportFile>& files, int quality) {
  std::vector<std::vector<std::uint8_t>> streams(files.size());
  std::vector<std::exception_ptr> errors(files.size());
  const unsigned workers = std::max(1u, std::min<unsigned>(std::thread::hardware_concurrency(), 16));
  std::vector<std::thread> threads;
  for (unsigned w = 0; w < workers; ++w) {
    threads.emplace_back([&, w] {
      for (std::size_t i = w; i < files.size(); i += workers) {
        try {
          streams[i] = compressBrotli(files[i].bytes, quality);
          // A stream that does not give the file back would be served as a miss; stop here.
          if (assets::decodeBrotliStream(streams[i]) != files[i].bytes)
            throw std::runtime_error("the Brotli stream of " + files[i].key + " does not round-trip");
        } catch (...) {
          errors[i] = std::current_exception();
        }
      }
    });
  }
  for (auto& t : threads) t.join();
  for (auto& e : errors)
    if (e) std::rethrow_exception(e);
  return streams;
}

// Written whole under a temporary name, so an interrupted build leaves no half table.
void writeAtomically(const fs::path& path, const std::string& text) {
  if (path.has_parent_path()) fs::create_directories(path.parent_path());
  const fs::path temporary = path.string() + ".tmp";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out) throw std::runtime_error("cannot write " + temporary.string());
  }
  fs::rename(temporary, path);
}

}  // namespace

int main(int argc, char** argv) {
  const Options options = parseOptions(argc, argv);
  try {
    const std::vector<ExportFile> files = readExportFolder(options.folder);
    if (std::none_of(files.begin(), files.end(), [](auto& f) { return f.key == "/index.html"; }))
      throw std::runtime_error("the export has no index.html, the page every unknown path falls back to");

    std::vector<std::string> keys;
    for (const auto& f : files) keys.push_back(f.key);
    const auto layout = findTableLayout(keys);
    if (!layout) throw std::runtime_error("no collision-free layout found for the export's files");

    auto streams = compressAll(files, options.quality);

    PackedTable table;
    table.hashKey = layout->hashKey;
    table.displacements = layout->displacements;
    table.entries.resize(files.size());
    for (std::size_t i = 0; i < files.size(); ++i) {
      const std::size_t slot = layout->slotOfKey[i];
      if (assets::slotOf(assets::hashAssetKey(table.hashKey, keys[i]), table.displacements,
                         keys.size()) != slot)
        throw std::runtime_error("layout check failed for " + keys[i]);
      table.entries[slot] = {keys[i], files[i].bytes.size(), std::move(streams[i])};
      if (keys[i].ends_with(".js")) table.scriptHashes.push_back(scriptHashOf(files[i].bytes));
    }

    writeAtomically(options.output,
                   renderTableSource(table, options.functionName, options.folder.filename().string()));

    std::size_t raw = 0, packed = 0;
    for (const auto& e : table.entries) {
      raw += e.rawSize;
      packed += e.stream.size();
    }
    std::printf("asset_pack: %zu files, %zu bytes packed from %zu, %zu displacement pairs\n",
                table.entries.size(), packed, raw, table.displacements.size());
    return 0;
  } catch (const std::exception& e) {
    std::cerr << "asset_pack: " << e.what() << "\n";
    return 1;
  }
}
