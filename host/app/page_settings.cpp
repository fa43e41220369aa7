#include "page_settings.h"

#include <cstdio>
#include <cstdlib>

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

FirmwareServerSetting readFirmwareServerSetting(const EnvLookup& env) {
  if (auto fromEnv = env("J7_FIRMWARE_SERVER"); fromEnv && !fromEnv->empty()) return {*fromEnv, ""};
  auto path = settingsFilePath(env);
  if (!path) return {};
  // A settings file is a few lines; the program never writes it, so a refused one stays as it is.
  auto read = shell::readJsonFile(*path, {64 * 1024, 16});
  using Status = shell::JsonFile::Status;
  const std::string none = "; no firmware server is set";
  switch (read.status) {
    case Status::Missing:
      return {};
    case Status::Read:
      break;
    case Status::TooLarge:
    case Status::TooDeep:
      return {"", *path + " " + read.fault + "; it is ignored and left as it is" + none};
    default:
      return {"", *path + " " + read.fault + none};
  }
  if (!read.doc.is_object()) return {"", *path + " is not a JSON object" + none};
  auto server = read.doc.find("firmwareServer");
  if (server == read.doc.end()) return {};
  if (!server->is_string()) return {"", *path + ": \"firmwareServer\" is not a text" + none};
  return {server->get<std::string>(), ""};
}

std::string firmwareServerSetting(const EnvLookup& env) {
  auto setting = readFirmwareServerSetting(env);
  if (!setting.problem.empty()) std::fprintf(stderr, "settings: %s\n", setting.problem.c_str());
  return setting.server;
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
