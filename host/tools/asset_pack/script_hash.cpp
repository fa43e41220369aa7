/*
 * Hashes a script's bytes with SHA-256 and returns the digest in base64, wrapped in quotes as a
 * content-security-policy source expression.
 */
#include "script_hash.h"

#include <openssl/evp.h>
#include <openssl/sha.h>

#include <array>
#include <stdexcept>

namespace asset_pack {

std::string scriptHashOf(std::span<const std::uint8_t> script) {
  std::array<unsigned char, SHA256_DIGEST_LENGTH> digest{};
  unsigned int digestLength = 0;
  if (!EVP_Digest(script.data(), script.size(), digest.data(), &digestLength, EVP_sha256(),
                  nullptr))
    throw std::runtime_error("SHA-256 failed");
  // Base64 takes four characters per three input bytes, rounded up, plus one for the terminator
  // EVP_EncodeBlock writes: 45 for a 32-byte digest.
  std::array<unsigned char, 4 * ((SHA256_DIGEST_LENGTH + 2) / 3) + 1> base64{};
  const int length = EVP_EncodeBlock(base64.data(), digest.data(), static_cast<int>(digestLength));
  return "'sha256-" + std::string(reinterpret_cast<const char*>(base64.data()), length) + "'";
}

}  // namespace asset_pack
