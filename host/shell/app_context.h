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

// One window of the application. Every setting drives the GTK backend as its comment says; the
// few that have no meaning on this platform say so, and a value other than their default is
// reported on standard error when the window is made (never taken silently).
struct WindowConfig {
  std::string label = "main";
  bool create = true;
  std::string url = "index.html";  // an application path, served from the asset table
  std::string title;
  int width = 800, height = 600;  // the minimum wins where it is larger
  std::optional<int> minWidth, minHeight, maxWidth, maxHeight, x, y;  // geometry hints; position
  bool center = false;
  bool resizable = true;
  // false: the window manager offers no maximize (or minimize) action for the window.
  bool maximizable = true, minimizable = true;
  bool closable = true;
  bool fullscreen = false, maximized = false;
  bool focus = true, focusable = true, visible = true, decorations = true;
  // No meaning on X11: the window manager draws the frame and any shadow around it.
  bool shadow = true;
  // true: an RGBA visual and a clear view background, so the desktop shows where the page is clear.
  bool transparent = false;
  bool alwaysOnTop = false, alwaysOnBottom = false, skipTaskbar = false;
  // No meaning on X11: any client may read any window's pixels; true is reported, not honoured.
  bool contentProtected = false;
  // false: the host takes no drops, so they stay with the page: its own drop zones take them, and
  // a drop it does not take (which the engine turns into a navigation to the file) is refused by
  // the navigation policy. true would hand drops from other programs to the host, which has no
  // taker for them: the shell reports it and keeps to false.
  bool dragDropEnabled = true;
  // Chromium-style switches. WebKitGTK takes none, so only their meaning is used:
  // "--enable-features=A,B" installs the page extensions that provide those features
  // (PageExtension::browserFeature; WebHID is the host's own); other switches are reported.
  std::optional<std::string> additionalBrowserArgs;
  // true: Ctrl with +, - and 0 zoom the page (WebKitGTK has no zoom keys of its own).
  bool zoomHotkeysEnabled = false;
  // The shell serves its pages as app://localhost only; true is reported and not honoured.
  bool useHttpsScheme = false;
  // The web context (and its storage) is shared by all windows of the shell; true is reported.
  bool incognito = false;
  // WebKitGTK has no browser extensions; true is reported.
  bool browserExtensionsEnabled = false;
  bool javascriptDisabled = false;
  // The force-touch link preview of macOS: no meaning on this platform.
  bool allowLinkPreview = true;
  std::optional<bool> devtools;  // the web inspector; unset: off
  // "#rrggbb": what the window and its view show until the page paints (nullopt: the toolkit's).
  std::optional<std::string> backgroundColor;
};

// The features "--enable-features=A,B" in a window's browser arguments names ({"A", "B"}); the
// other switches (to be reported, since no switch reaches WebKitGTK) go to `ignored`.
std::vector<std::string> enabledBrowserFeatures(const std::optional<std::string>& arguments,
                                                std::vector<std::string>* ignored = nullptr);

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
