#include "user_language.h"

#include <cstdlib>

namespace shell {

namespace {

std::optional<UserLanguage> pageSpeaks(std::string_view code) {
  if (code == "zh_CN" || code == "zh") return UserLanguage::Chinese;
  if (code == "en_US" || code == "en") return UserLanguage::English;
  return std::nullopt;
}

}  // namespace

std::optional<std::string> processEnvironment(const char* name) {
  const char* value = std::getenv(name);
  if (!value) return std::nullopt;
  return std::string(value);
}

UserLanguage chooseUserLanguage(const std::optional<std::string>& pageLanguage, const EnvironmentLookup& environment) {
  if (pageLanguage) {
    if (auto spoken = pageSpeaks(*pageLanguage)) return *spoken;
  }
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    auto value = environment(name);
    if (!value || value->empty()) continue;
    return value->starts_with("zh") ? UserLanguage::Chinese : UserLanguage::English;
  }
  return UserLanguage::English;
}

}  // namespace shell
