#pragma once
// The language of what the shell itself tells the user before any page has spoken (the data
// folder's warnings): the one the page last kept in its local storage, else the system's locale.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace shell {

enum class UserLanguage { Chinese, English };

// The local-storage key under which the page keeps its language ("zh_CN", "en_US", or the short
// "zh", "en").
inline constexpr std::string_view kPageLanguageKey = "language";

using EnvironmentLookup = std::function<std::optional<std::string>(const char* name)>;

// The process environment.
std::optional<std::string> processEnvironment(const char* name);

// The page's stored language when it is one the page speaks; otherwise the locale of messages
// (LC_ALL, then LC_MESSAGES, then LANG; the first that is set counts): Chinese for "zh...",
// English for anything else ("C", "POSIX", none).
UserLanguage chooseUserLanguage(const std::optional<std::string>& pageLanguage,
                                const EnvironmentLookup& environment = processEnvironment);

// One text in each language the user may be told things in.
struct UserText {
  std::string chinese;
  std::string english;

  const std::string& in(UserLanguage language) const { return language == UserLanguage::Chinese ? chinese : english; }
  bool empty() const { return english.empty(); }
};

}  // namespace shell
