#include "page_settings.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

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

std::string firmwareServerSetting(const EnvLookup& env) {
  if (auto fromEnv = env("J7_FIRMWARE_SERVER"); fromEnv && !fromEnv->empty()) return *fromEnv;
  auto path = settingsFilePath(env);
  if (!path) return "";
  std::ifstream file(*path);
  if (!file) return "";
  std::stringstream text;
  text << file.rdbuf();
  auto settings = nlohmann::json::parse(text.str(), nullptr, /*allow_exceptions=*/false);
  if (settings.is_discarded()) {
    std::fprintf(stderr, "settings: %s is not valid JSON; no firmware server is set\n", path->c_str());
    return "";
  }
  auto server = settings.is_object() ? settings.find("firmwareServer") : settings.end();
  if (server == settings.end() || !server->is_string()) return "";
  return server->get<std::string>();
}

std::string pageSettingsScript(const std::string& firmwareServer) {
  nlohmann::json settings = nlohmann::json::object();
  if (!firmwareServer.empty()) settings["firmwareServer"] = firmwareServer;
  // dump() escapes quotes and controls; U+2028/2029 are escaped too so the text stays one JS literal.
  std::string literal = settings.dump(-1, ' ', true);
  return "Object.defineProperty(window, '__j7Settings', {value: Object.freeze(" + literal +
         "), writable: false, configurable: false});\n";
}

shell::PageExtension pageSettingsExtension(const EnvLookup& env) {
  shell::PageExtension extension;
  extension.documentStartScript = pageSettingsScript(firmwareServerSetting(env));
  return extension;
}

}  // namespace app
