#include "brotli_stream.h"

#include <brotli/decode.h>

#include <memory>

namespace assets {

std::optional<std::vector<std::uint8_t>> decodeBrotliStream(std::span<const std::uint8_t> stream) {
  std::unique_ptr<BrotliDecoderState, decltype(&BrotliDecoderDestroyInstance)> decoder(
      BrotliDecoderCreateInstance(nullptr, nullptr, nullptr), &BrotliDecoderDestroyInstance);
  if (!decoder) return std::nullopt;

  // Start at the stored size; text grows a few times, pictures hardly at all.
  std::vector<std::uint8_t> out(std::max<std::size_t>(stream.size(), 64));
  std::size_t availableIn = stream.size();
  const std::uint8_t* nextIn = stream.data();
  std::size_t written = 0;

  for (;;) {
    std::size_t availableOut = out.size() - written;
    std::uint8_t* nextOut = out.data() + written;
    const BrotliDecoderResult result = BrotliDecoderDecompressStream(
        decoder.get(), &availableIn, &nextIn, &availableOut, &nextOut, nullptr);
    written = static_cast<std::size_t>(nextOut - out.data());
    switch (result) {
      case BROTLI_DECODER_RESULT_SUCCESS:
        if (availableIn != 0) return std::nullopt;  // bytes after the end of the stream
        out.resize(written);
        return out;
      case BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT:
        out.resize(out.size() * 2);
        break;
      case BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT:  // the stream stops short
      case BROTLI_DECODER_RESULT_ERROR:
      default:
        return std::nullopt;
    }
  }
}

}  // namespace assets
