/*
 * Accepts a URL only if its scheme is in the given list. The URL must be 1 to 8192 bytes, with no
 * space, control or DEL byte. Other schemes need something after the colon.
 */
#include "url_policy.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace shell {

bool isOpenableUrl(std::string_view url, std::initializer_list<std::string_view> schemes) {
  if (url.empty() || url.size() > 8192) return false;
  if (std::any_of(url.begin(), url.end(), [](unsigned char c) { return c <= 0x20 || c == 0x7f; })) {
    return false;
  }
  auto colon = url.find(':');
  if (colon == std::string_view::npos || colon == 0) return false;
  std::string scheme(url.substr(0, colon));
  for (char& c : scheme) {
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.') return false;
    // The list is compared in lower case, so "HTTPS:" matches "https".
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  if (std::find(schemes.begin(), schemes.end(), scheme) == schemes.end()) return false;
  std::string_view rest = url.substr(colon + 1);
  if (scheme == "http" || scheme == "https") {
    if (rest.substr(0, 2) != "//") return false;
    std::string_view authority = rest.substr(2);
    authority = authority.substr(0, authority.find_first_of("/?#"));
    auto at = authority.rfind('@');
    std::string_view host = at == std::string_view::npos ? authority : authority.substr(at + 1);
    if (host.empty()) return false;
    // A bracketed IPv6 host keeps its brackets, and the port is cut only after ']'.
    if (host.front() == '[') {
      auto close = host.find(']');
      if (close == std::string_view::npos) return false;
      host = host.substr(0, close + 1);
    } else {
      host = host.substr(0, host.find(':'));
    }
    return !host.empty();
  }
  return !rest.empty();
}

}  // namespace shell
