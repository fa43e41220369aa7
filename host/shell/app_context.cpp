/*
 * Holds the shell's configuration helpers: a strict semantic-version parser and printer, a fixed
 * catalogue expanding permission identifiers into the service commands they allow, grant
 * resolution for a capability, and the split of browser arguments into enabled feature names.
 * Capability::addPermission checks identifiers against the same catalogue that resolveGrants later
 * expands.
 */
#include "app_context.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>

namespace shell {

namespace {

// The shell's permission catalogue: each permission and the service commands it allows.
struct CatalogueEntry {
  std::string_view permission;
  std::array<std::string_view, 2> commands;  // unused slots are empty
};

// Searched linearly with exact, case-sensitive comparison; "fs:default" allows no command and
// resolves to an empty list rather than an error.
constexpr CatalogueEntry kPermissionCatalogue[] = {
    {"dialog:allow-open", {"plugin:dialog|open"}},
    {"dialog:allow-save", {"plugin:dialog|save"}},
    {"dialog:default", {"plugin:dialog|open", "plugin:dialog|save"}},
    {"fs:allow-read-file", {"plugin:fs|read_file"}},
    {"fs:allow-write-text-file", {"plugin:fs|write_text_file"}},
    {"fs:default", {}},
    {"opener:allow-open-url", {"plugin:opener|open_url"}},
    {"opener:default", {"plugin:opener|open_url"}},
    {"shell:allow-open", {"plugin:shell|open"}},
    {"shell:default", {"plugin:shell|open"}},
};

// Accepts only a whole run of decimal digits that fits in 64 bits and has no leading zero: "0" and
// "12" pass, while "01", "" and "1a" fail.
Result<std::uint64_t> parseNumber(std::string_view part, std::string_view whole) {
  std::uint64_t n = 0;
  auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), n);
  if (part.empty() || ec != std::errc() || end != part.data() + part.size() ||
      (part.size() > 1 && part.front() == '0')) {
    return makeError("invalid semantic version \"" + std::string(whole) + "\"");
  }
  return n;
}

// Letters, digits, '-' and '.' only, with no empty dot-separated part: "rc.1" passes, while ".rc",
// "rc." and "rc..1" fail.
bool isIdentifierText(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](unsigned char c) {
    return std::isalnum(c) || c == '-' || c == '.';
  }) && s.front() != '.' && s.back() != '.' && s.find("..") == std::string_view::npos;
}

}  // namespace

// A parsed "1.2.3-rc.1+b5" prints back unchanged, since empty pre-release and build parts are left
// out.
std::string SemanticVersion::toString() const {
  std::string s = std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch);
  if (!preRelease.empty()) s += "-" + preRelease;
  if (!build.empty()) s += "+" + build;
  return s;
}

Result<SemanticVersion> parseSemanticVersion(std::string_view text) {
  SemanticVersion v;
  std::string_view core = text;
  // Build metadata is split off at the first '+' before the pre-release is split at the first '-',
  // so "1.0.0-a+b-c" gives pre-release "a" and build "b-c".
  if (auto plus = core.find('+'); plus != std::string_view::npos) {
    v.build = std::string(core.substr(plus + 1));
    core = core.substr(0, plus);
    if (!isIdentifierText(v.build)) return makeError("invalid semantic version \"" + std::string(text) + "\"");
  }
  if (auto dash = core.find('-'); dash != std::string_view::npos) {
    v.preRelease = std::string(core.substr(dash + 1));
    core = core.substr(0, dash);
    if (!isIdentifierText(v.preRelease)) return makeError("invalid semantic version \"" + std::string(text) + "\"");
  }
  std::array<std::uint64_t*, 3> fields{&v.major, &v.minor, &v.patch};
  for (std::size_t i = 0; i < fields.size(); ++i) {
    auto dot = core.find('.');
    bool last = i + 1 == fields.size();
    if (last != (dot == std::string_view::npos)) {
      return makeError("invalid semantic version \"" + std::string(text) + "\"");
    }
    auto n = parseNumber(core.substr(0, dot), text);
    if (!n) return n.error();
    *fields[i] = n.value();
    core = last ? std::string_view{} : core.substr(dot + 1);
  }
  return v;
}

Result<std::vector<std::string>> resolvePermission(std::string_view identifier) {
  for (const auto& entry : kPermissionCatalogue) {
    if (entry.permission != identifier) continue;
    std::vector<std::string> commands;
    for (auto c : entry.commands) {
      if (!c.empty()) commands.emplace_back(c);
    }
    return commands;
  }
  return makeError("unknown permission \"" + std::string(identifier) + "\"");
}

Result<void> Capability::addPermission(std::string identifier) {
  // Unknown identifiers are refused; a repeated identifier is stored again.
  if (auto known = resolvePermission(identifier); !known) return known.error();
  permissions.push_back(std::move(identifier));
  return {};
}

Result<std::vector<Grant>> resolveGrants(const Capability& capability) {
  std::vector<Grant> grants;
  for (const auto& permission : capability.permissions) {
    auto commands = resolvePermission(permission);
    if (!commands) return commands.error();
    for (auto& command : commands.value()) {
      // Two permissions naming the same command, like "dialog:allow-open" and "dialog:default",
      // give two grants for it.
      grants.push_back(Grant{std::move(command), capability.windows, capability.localPages,
                             capability.remoteUrls});
    }
  }
  // Resolved grants are kept in command order, whatever the order of the permissions.
  std::stable_sort(grants.begin(), grants.end(),
                   [](const Grant& a, const Grant& b) { return a.command < b.command; });
  // The stable sort keeps such equal commands in permission order.
  return grants;
}

std::vector<std::string> enabledBrowserFeatures(const std::optional<std::string>& arguments,
                                                std::vector<std::string>* ignored) {
  std::vector<std::string> features;
  if (!arguments) return features;
  static constexpr std::string_view kEnable = "--enable-features=";
  std::string_view rest = *arguments;
  // Words are split on single spaces, so runs of spaces give empty words that are skipped; "--foo
  // --enable-features=A,,B" yields A and B, with "--foo" listed as ignored when a list is given.
  while (!rest.empty()) {
    auto space = rest.find(' ');
    std::string_view word = rest.substr(0, space);
    rest = space == std::string_view::npos ? std::string_view() : rest.substr(space + 1);
    if (word.empty()) continue;
    if (word.substr(0, kEnable.size()) != kEnable) {
      if (ignored) ignored->emplace_back(word);
      continue;
    }
    std::string_view list = word.substr(kEnable.size());
    while (!list.empty()) {
      auto comma = list.find(',');
      if (auto name = list.substr(0, comma); !name.empty()) features.emplace_back(name);
      list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
    }
  }
  return features;
}

}  // namespace shell
