#include "page_settings.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string_view>

#include <nlohmann/json.hpp>

#include "shell/json_file.h"

#include "build_context.h"

namespace app {

std::optional<std::string> processEnv(const char* name) {
  const char* value = std::getenv(name);
  if (!value) return std::nullopt;
  return std::string(value);
}

std::optional<std::string> settingsFilePath(const EnvLookup& env) {
  std::string base;
  if (auto config = env("XDG_CONFIG_HOME"); config && !config->empty() && (*config)[0] == '/') {
    base = *config;
  } else if (auto home = env("HOME"); home && !home->empty()) {
    base = *home + "/.config";
  } else {
    return std::nullopt;
  }
  return base + "/" + kIdentifier + "/settings.json";
}

namespace {

constexpr const char* kNoServer = "; no firmware server is set";

std::string lowerCase(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

std::string_view trimmed(std::string_view text) {
  auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; };
  while (!text.empty() && space(text.front())) text.remove_prefix(1);
  while (!text.empty() && space(text.back())) text.remove_suffix(1);
  return text;
}

// Characters no host name holds (the URL standard's forbidden domain code points), controls included.
bool forbiddenInHost(char c) {
  auto u = static_cast<unsigned char>(c);
  return u <= 0x20 || u == 0x7f || std::string_view("#%/:<>?@[\\]^|").find(c) != std::string_view::npos;
}

// What the firmware server rule looks at in an absolute URL scheme://[user@]host[:port][path][?query][#fragment].
struct UrlParts {
  std::string scheme;  // lower case
  std::string host;    // lower case; an IPv6 address with its brackets
  bool userInfo = false;
  bool queryOrFragment = false;
};

// The parts, or nothing when the text is not such a URL (controls or spaces inside, no host, a bad port).
std::optional<UrlParts> splitUrl(std::string_view text) {
  auto schemeEnd = text.find("://");
  if (schemeEnd == std::string_view::npos || schemeEnd == 0 || !std::isalpha(static_cast<unsigned char>(text[0]))) return std::nullopt;
  UrlParts url;
  url.scheme = lowerCase(std::string(text.substr(0, schemeEnd)));
  if (url.scheme.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789+.-") != std::string::npos) return std::nullopt;
  std::string_view rest = text.substr(schemeEnd + 3);
  if (std::any_of(rest.begin(), rest.end(), [](unsigned char c) { return c <= 0x20 || c == 0x7f; })) return std::nullopt;
  std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
  url.queryOrFragment = rest.find_first_of("?#") != std::string_view::npos;
  if (auto at = authority.rfind('@'); at != std::string_view::npos) {
    url.userInfo = true;
    authority.remove_prefix(at + 1);
  }
  std::string_view host = authority;
  std::string_view port;
  if (!host.empty() && host.front() == '[') {
    auto close = host.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    port = host.substr(close + 1);
    host = host.substr(0, close + 1);
    if (host.substr(1, host.size() - 2).find_first_not_of("0123456789abcdefABCDEF:.") != std::string_view::npos) return std::nullopt;
  } else {
    auto colon = host.find(':');
    if (colon != std::string_view::npos) port = host.substr(colon);
    host = host.substr(0, colon);
    if (std::any_of(host.begin(), host.end(), forbiddenInHost)) return std::nullopt;
  }
  if (host.empty()) return std::nullopt;
  if (!port.empty()) {
    std::string_view digits = port.substr(1);
    bool number = port.front() == ':' && digits.size() <= 5 && digits.find_first_not_of("0123456789") == std::string_view::npos;
    if (!number || (!digits.empty() && std::stoul(std::string(digits)) > 65535)) return std::nullopt;
  }
  url.host = lowerCase(std::string(host));
  return url;
}

// The setting as it goes to standard error: quoted, with controls escaped, so that a stray line
// break or escape sequence in it cannot forge or hide a line.
std::string quoted(const std::string& text) { return nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace); }

// An address taken as the server when usable, else refused with its reason.
FirmwareServerSetting judged(const std::string& address, const std::string& which) {
  std::string why = firmwareServerRefusal(address);
  if (why.empty()) return {address, "", false};
  return {"", which + " " + quoted(address) + " is refused: " + why + kNoServer, true};
}

}  // namespace

std::string firmwareServerRefusal(const std::string& address) {
  auto url = splitUrl(trimmed(address));
  if (!url) return "it is not a URL (write it as https://host[:port][/path])";
  if (url->userInfo) return "it holds a user name or password, which the address may not carry";
  // The image paths are appended to the address.
  if (url->queryOrFragment) return "it holds a query or a fragment, which would change what the image paths address";
  if (url->scheme == "https") return "";
  if (url->scheme != "http") return "it is a " + url->scheme + ": address; only https:// is used";
  if (url->host == "127.0.0.1" || url->host == "localhost" || url->host == "[::1]") return "";
  return "it uses plain HTTP to a host that is not loopback; only https:// is used, and http:// only for 127.0.0.1, localhost or [::1]";
}

FirmwareServerSetting readFirmwareServerSetting(const EnvLookup& env) {
  if (auto fromEnv = env("J7_FIRMWARE_SERVER"); fromEnv && !fromEnv->empty()) return judged(*fromEnv, "J7_FIRMWARE_SERVER");
  auto path = settingsFilePath(env);
  if (!path) return {};
  // A settings file is a few lines; the program never writes it, so a refused one stays as it is.
  auto read = shell::readJsonFile(*path, {64 * 1024, 16});
  using Status = shell::JsonFile::Status;
  switch (read.status) {
    case Status::Missing:
      return {};
    case Status::Read:
      break;
    case Status::TooLarge:
    case Status::TooDeep:
      return {"", *path + " " + read.fault + "; it is ignored and left as it is" + kNoServer};
    default:
      return {"", *path + " " + read.fault + kNoServer};
  }
  if (!read.doc.is_object()) return {"", *path + " is not a JSON object" + kNoServer};
  auto server = read.doc.find("firmwareServer");
  if (server == read.doc.end()) return {};
  if (!server->is_string()) return {"", *path + ": \"firmwareServer\" is not a text" + kNoServer, true};
  return judged(server->get<std::string>(), *path + ": \"firmwareServer\"");
}

std::string pageSettingsScript(const std::string& firmwareServer, bool refused) {
  nlohmann::json settings = nlohmann::json::object();
  if (!firmwareServer.empty()) settings["firmwareServer"] = firmwareServer;
  if (refused) settings["firmwareServerRefused"] = true;
  // dump() escapes quotes and controls; U+2028/2029 are escaped too so the text stays one JS literal.
  std::string literal = settings.dump(-1, ' ', true);
  return "Object.defineProperty(window, '__j7Settings', {value: Object.freeze(" + literal +
         "), writable: false, configurable: false});\n";
}

shell::PageExtension pageSettingsExtension(const EnvLookup& env) {
  auto setting = readFirmwareServerSetting(env);
  if (!setting.problem.empty()) std::fprintf(stderr, "settings: %s\n", setting.problem.c_str());
  shell::PageExtension extension;
  extension.documentStartScript = pageSettingsScript(setting.server, setting.refused);
  return extension;
}

}  // namespace app
