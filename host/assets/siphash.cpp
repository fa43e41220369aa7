/*
 * Computes SipHash-c-d with 128-bit output: the state starts from the key halves and fixed
 * constants, absorbs each whole 8-byte little-endian word, then a final word of leftover bytes and
 * length, and yields two 64-bit halves after finalization rounds.
 */
#include "siphash.h"

#include <bit>

namespace assets {
namespace {

struct State {
  std::uint64_t v0, v1, v2, v3;

  void round() {
    v0 += v1; v1 = std::rotl(v1, 13); v1 ^= v0; v0 = std::rotl(v0, 32);
    v2 += v3; v3 = std::rotl(v3, 16); v3 ^= v2;
    v0 += v3; v3 = std::rotl(v3, 21); v3 ^= v0;
    v2 += v1; v1 = std::rotl(v1, 17); v1 ^= v2; v2 = std::rotl(v2, 32);
  }
  void rounds(int n) {
    for (int i = 0; i < n; ++i) round();
  }
  // The word is xored into v3 before the rounds and into v0 after them.
  void absorb(std::uint64_t word, int n) {
    v3 ^= word;
    rounds(n);
    v0 ^= word;
  }
};

// Bytes go in least significant first; with count 0 nothing is read and the word is 0.
std::uint64_t readLittleEndian(const std::uint8_t* p, std::size_t count) {
  std::uint64_t word = 0;
  for (std::size_t i = 0; i < count; ++i) word |= std::uint64_t{p[i]} << (8 * i);
  return word;
}

}  // namespace

SipHash128 sipHash128(int compressionRounds, int finalizationRounds, std::uint64_t k0,
                      std::uint64_t k1, std::span<const std::uint8_t> message) {
  State s{k0 ^ 0x736f6d6570736575ULL, k1 ^ 0x646f72616e646f6dULL, k0 ^ 0x6c7967656e657261ULL,
          k1 ^ 0x7465646279746573ULL};
  s.v1 ^= 0xee;  // marks the 128-bit output variant

  // For 11 bytes, whole is 8: one full word, then a last word of 3 bytes with 11 in its top byte.
  const std::size_t whole = message.size() - message.size() % 8;
  for (std::size_t i = 0; i < whole; i += 8)
    s.absorb(readLittleEndian(message.data() + i, 8), compressionRounds);

  // Last block: the remaining bytes and the message length (mod 256) in the top byte.
  std::uint64_t last = readLittleEndian(message.data() + whole, message.size() - whole);
  last |= std::uint64_t{message.size() & 0xff} << 56;
  s.absorb(last, compressionRounds);

  s.v2 ^= 0xee;
  s.rounds(finalizationRounds);
  const std::uint64_t first = s.v0 ^ s.v1 ^ s.v2 ^ s.v3;
  s.v1 ^= 0xdd;
  s.rounds(finalizationRounds);
  const std::uint64_t second = s.v0 ^ s.v1 ^ s.v2 ^ s.v3;
  return {first, second};
}

}  // namespace assets
