#pragma once
// Settings of the installation that the page reads, handed to it before its scripts run as
// window.__j7Settings. Today one: the firmware download server's address, taken from the
// environment variable J7_FIRMWARE_SERVER or, without it, from "firmwareServer" in
// $XDG_CONFIG_HOME/com.administrator.KORVELINEJ7QXT/settings.json. The page decides whether
// the address is usable (HTTPS, or HTTP on a loopback address).

#include <functional>
#include <optional>
#include <string>

#include "shell/page_extension.h"

namespace app {

using EnvLookup = std::function<std::optional<std::string>(const char* name)>;

// The settings file: $XDG_CONFIG_HOME (else $HOME/.config) / identifier / settings.json.
std::optional<std::string> settingsFilePath(const EnvLookup& env);

// The firmware server's address ("" when none is set) and, when the settings file could not be
// used, what is wrong with it.
struct FirmwareServerSetting {
  std::string server;
  std::string problem;
};
FirmwareServerSetting readFirmwareServerSetting(const EnvLookup& env);

// The address alone; a problem with the file goes to standard error and counts as none.
std::string firmwareServerSetting(const EnvLookup& env);

// The document-start script that defines window.__j7Settings (frozen) for the given address.
std::string pageSettingsScript(const std::string& firmwareServer);

// A page extension without a message channel: only the script, for window "main".
shell::PageExtension pageSettingsExtension(const EnvLookup& env);

// The process environment.
std::optional<std::string> processEnv(const char* name);

}  // namespace app
