#include "page_channel.h"

#include <unistd.h>

#include <array>
#include <cstdint>

#include "page_scripts.h"

namespace shell {

std::string newPageKey() {
  std::array<std::uint8_t, 16> bytes{};
  // Without a random source no key can be made; an empty key opens no message at all.
  if (getentropy(bytes.data(), bytes.size()) != 0) return {};
  static constexpr char kHex[] = "0123456789abcdef";
  std::string key;
  for (auto b : bytes) {
    key.push_back(kHex[b >> 4]);
    key.push_back(kHex[b & 0xF]);
  }
  return key;
}

std::string channelScript(std::string_view pageKey, const std::vector<std::string>& channels) {
  const nlohmann::json config = {{"key", pageKey}, {"channels", channels}};
  return std::string(page_scripts::channels) + "(" + config.dump() + ");\n";
}

namespace {

// Compares all of both texts, so the time taken tells nothing about the key.
bool sameKey(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  unsigned char diff = 0;
  for (std::size_t i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
  return diff == 0;
}

}  // namespace

std::optional<ChannelMessage> openChannelMessage(const nlohmann::json& posted, std::string_view pageKey) {
  if (pageKey.empty() || !posted.is_object()) return std::nullopt;
  auto key = posted.find("key");
  auto url = posted.find("url");
  if (key == posted.end() || !key->is_string() || url == posted.end() || !url->is_string()) {
    return std::nullopt;
  }
  if (!sameKey(key->get_ref<const std::string&>(), pageKey)) return std::nullopt;
  auto body = posted.find("body");
  return ChannelMessage{url->get<std::string>(), body == posted.end() ? nlohmann::json() : *body};
}

}  // namespace shell
