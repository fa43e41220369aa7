/*
 * decideCommand sends any name without "plugin:" to the application; otherwise it needs a grant
 * with that exact command, the window's label among its windows, and a page that is local or, for
 * a grant not limited to local pages, starts with one of its remote prefixes. The first such grant
 * allows it; none means NotAllowed.
 */
#include "capability.h"

#include <algorithm>

namespace shell {

namespace {
constexpr std::string_view kLocalOrigin = "app://localhost";
constexpr std::string_view kServicePrefix = "plugin:";

bool startsWith(std::string_view s, std::string_view prefix) {
  // substr clamps to the string's length, so a string shorter than the prefix just compares
  // unequal.
  return s.substr(0, prefix.size()) == prefix;
}

bool grantCoversPage(const Grant& grant, std::string_view pageUrl) {
  // A local page is covered by every grant, whatever localPagesOnly says.
  if (isLocalPageUrl(pageUrl)) return true;
  if (grant.localPagesOnly) return false;
  // A plain string prefix test on the whole URL.
  return std::any_of(grant.remoteUrls.begin(), grant.remoteUrls.end(),
                     [&](const std::string& prefix) { return startsWith(pageUrl, prefix); });
}
}  // namespace

bool isLocalPageUrl(std::string_view url) {
  if (!startsWith(url, kLocalOrigin)) return false;
  // "app://localhost.example/" or "app://localhost:8080/" is another origin.
  std::string_view rest = url.substr(kLocalOrigin.size());
  return rest.empty() || rest.front() == '/' || rest.front() == '?' || rest.front() == '#';
}

CommandDecision decideCommand(std::span<const Grant> grants, std::string_view command,
                              std::string_view windowLabel, std::string_view pageUrl) {
  if (!startsWith(command, kServicePrefix)) return CommandDecision::ApplicationCommand;
  for (const auto& grant : grants) {
    if (grant.command != command) continue;
    bool windowMatches = std::find(grant.windows.begin(), grant.windows.end(), windowLabel) !=
                         grant.windows.end();
    if (windowMatches && grantCoversPage(grant, pageUrl)) {
      return CommandDecision::ServiceCommandAllowed;
    }
  }
  return CommandDecision::NotAllowed;
}

}  // namespace shell
