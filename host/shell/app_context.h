#pragma once
// The whole configuration that the application hands to the shell: identity, package
// information, security, windows, capabilities with their resolved grants, the default icon,
// the global API scripts and the asset table. The shell only reads it.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "result.h"

namespace assets {
struct AssetTable;
}

namespace shell {

struct SemanticVersion {
  std::uint64_t major = 0, minor = 0, patch = 0;
  std::string preRelease;  // after '-', empty when none
  std::string build;       // after '+', empty when none
  std::string toString() const;
};
// "1.3.2", "1.0.0-rc.1+abc"; leading zeros and empty parts are refused.
Result<SemanticVersion> parseSemanticVersion(std::string_view text);

struct PackageInfo {
  std::string name;
  SemanticVersion version;
  std::string authors;
  std::string packageName;
  std::string description;
};

struct BuildInputs {
  std::string frontendDist;               // where the web UI's built files came from
  std::vector<std::string> bundleIcons;   // icons the package was built with
};

enum class SecurityPattern { Direct, Isolated };

struct SecurityConfig {
  std::optional<std::string> contentSecurityPolicy;  // nullopt: no header, no meta element
  SecurityPattern pattern = SecurityPattern::Direct;
};

struct WindowConfig {
  std::string label = "main";
  bool create = true;
  std::string url = "index.html";  // an application path, served from the asset table
  std::string title;
  int width = 800, height = 600;
  std::optional<int> minWidth, minHeight, maxWidth, maxHeight, x, y;
  bool center = false;
  bool resizable = true, maximizable = true, minimizable = true, closable = true;
  bool fullscreen = false, maximized = false;
  bool focus = true, focusable = true, visible = true, decorations = true, shadow = true;
  bool transparent = false, alwaysOnTop = false, alwaysOnBottom = false, skipTaskbar = false,
       contentProtected = false;
  bool dragDropEnabled = true;  // false: the host takes no drops; they stay with the page
  std::optional<std::string> additionalBrowserArgs;
  bool zoomHotkeysEnabled = false, useHttpsScheme = false, incognito = false,
       browserExtensionsEnabled = false, javascriptDisabled = false;
  bool allowLinkPreview = true;
  std::optional<bool> devtools;
};

// A resolved grant: one service command, allowed for some windows and local pages.
struct Grant {
  std::string command;               // "plugin:dialog|save"
  std::vector<std::string> windows;  // labels
  bool localPagesOnly = true;
  std::vector<std::string> remoteUrls;  // remote page URL prefixes allowed as well
};

struct Capability {
  std::string identifier;
  std::string description;
  bool localPages = true;
  std::vector<std::string> remoteUrls;
  std::vector<std::string> windows;
  std::vector<std::string> webviews;
  std::vector<std::string> platforms;  // empty: all
  std::vector<std::string> permissions;

  // Validates the identifier against the shell's permission catalogue before adding it.
  Result<void> addPermission(std::string identifier);
};

// The commands a permission of the shell's catalogue allows ("dialog:allow-save" ->
// {"plugin:dialog|save"}); an error for an identifier the catalogue does not know.
Result<std::vector<std::string>> resolvePermission(std::string_view identifier);
// Every grant a capability's permissions resolve to, in command order.
Result<std::vector<Grant>> resolveGrants(const Capability& capability);

struct Icon {
  std::uint32_t width = 0, height = 0;
  std::vector<std::uint8_t> rgba;  // width * height * 4 bytes
};

// One document-start script of the global API (core first, then one per service).
struct GlobalApiScript {
  std::string name;  // "core", "dialog", "fs", "opener", "shell"
  std::string source;
};
// The shell's own scripts, in the order they must run.
std::vector<GlobalApiScript> globalApiScripts();

struct AppContext {
  std::string productName;
  SemanticVersion version;
  std::string identifier;
  PackageInfo package;
  BuildInputs buildInputs;
  SecurityConfig security;
  bool withGlobalApi = true;
  std::vector<GlobalApiScript> globalApi;  // injected in this order when withGlobalApi
  std::vector<WindowConfig> windows;
  std::vector<Capability> capabilities;
  std::vector<Grant> grants;  // resolved from the capabilities while the context is built
  Icon defaultWindowIcon;
  const assets::AssetTable* assets = nullptr;
};

}  // namespace shell
