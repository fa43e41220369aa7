/*
 * Compresses one buffer into a single Brotli stream in one call, sizing the output for the worst
 * case and then trimming it to the length the encoder reports.
 */
#include "compress.h"

#include <brotli/encode.h>

#include <stdexcept>

namespace asset_pack {

std::vector<std::uint8_t> compressBrotli(std::span<const std::uint8_t> bytes, int quality) {
  std::vector<std::uint8_t> out(BrotliEncoderMaxCompressedSize(bytes.size()));
  std::size_t size = out.size();
  if (!BrotliEncoderCompress(quality, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, bytes.size(),
                             bytes.data(), &size, out.data()))
    throw std::runtime_error("brotli could not compress a file");
  out.resize(size);
  return out;
}

}  // namespace asset_pack
