#pragma once
// Settings of the installation that the page reads, handed to it before its scripts run as
// window.__j7Settings. Today one: the firmware download server's address, taken from the
// environment variable J7_FIRMWARE_SERVER or, without it, from "firmwareServer" in
// $XDG_CONFIG_HOME/com.administrator.KORVELINEJ7QXT/settings.json. Only a usable address
// (HTTPS, or HTTP on a loopback address) reaches the page; a refused one is named with its
// reason on standard error, and the page is told that one was refused.

#include <functional>
#include <optional>
#include <string>

#include "shell/page_extension.h"

namespace app {

using EnvLookup = std::function<std::optional<std::string>(const char* name)>;

// The settings file: $XDG_CONFIG_HOME (else $HOME/.config) / identifier / settings.json.
std::optional<std::string> settingsFilePath(const EnvLookup& env);

// Why the page would refuse this firmware server address, or "" when it would use it: it must
// be an https:// URL, or http:// on a loopback address (127.0.0.1, localhost, [::1]), without a
// user name, query or fragment. The page applies the same rule (firmwareServer.ts).
std::string firmwareServerRefusal(const std::string& address);

// The firmware server's address ("" when none is usable) and, when the setting could not be
// used, what is wrong with it. refused: an address was set, but it cannot be used.
struct FirmwareServerSetting {
  std::string server;
  std::string problem;
  bool refused = false;
};
FirmwareServerSetting readFirmwareServerSetting(const EnvLookup& env);

// The document-start script that defines window.__j7Settings (frozen) for the given address;
// with refused, it tells the page that the address set was not usable.
std::string pageSettingsScript(const std::string& firmwareServer, bool refused = false);

// A page extension without a message channel: only the script, for window "main". A problem
// with the setting goes to standard error as one line "settings: ...".
shell::PageExtension pageSettingsExtension(const EnvLookup& env);

// The process environment.
std::optional<std::string> processEnv(const char* name);

}  // namespace app
