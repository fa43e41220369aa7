#pragma once
// Which URLs the host hands to the desktop's default program.

#include <initializer_list>
#include <string_view>

namespace shell {

// True for an absolute URL with one of the schemes (lower-case, without ':') and nothing in it
// that a launcher could take for a second argument or an option: no spaces or control
// characters, no leading '-'. http and https need a host.
bool isOpenableUrl(std::string_view url, std::initializer_list<std::string_view> schemes);

}  // namespace shell
