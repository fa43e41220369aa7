#pragma once
// Telling the application's own page from other frames of the same view. WebKit lets every frame
// post to the view's message handlers and does not say which frame posted, so the shell gives
// each view a random page key and hands it only to its own scripts, which run in the top frame of
// the shell's pages. The channel script (first of them) wraps every message as
//   {key, url, body}
// with the key and the address of the document it runs in, taken before any page script ran. A
// frame of another origin cannot read either, so what it posts itself carries no valid key.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace shell {

// 128 random bits as 32 hexadecimal digits, from the system's random source; empty when there
// is none (then no page is let through).
std::string newPageKey();

// The channel script for a view: it defines window.__hostChannel(name), which gives the posting
// function of the handler `name` (one of `channels`), or null.
std::string channelScript(std::string_view pageKey, const std::vector<std::string>& channels);

struct ChannelMessage {
  std::string pageUrl;  // the address of the document that posted, as it began
  nlohmann::json body;
};

// The message inside a wrapped post, or nothing when the post does not carry the page key.
std::optional<ChannelMessage> openChannelMessage(const nlohmann::json& posted, std::string_view pageKey);

}  // namespace shell
