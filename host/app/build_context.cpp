/*
 * Assembles the application's whole configuration: product and package data, one main window, one
 * capability with its permissions, the grants resolved from that capability, and the embedded
 * assets and icon. The helpers turn a failed shell Result or a rejected permission into
 * std::runtime_error, so any failure leaves build_context as an exception.
 */
#include "build_context.h"

#include <stdexcept>

#include "assets/asset_table.h"
#include "default_icon.h"
#include "fault_injection.h"

namespace app {

namespace {

template <class T>
T unwrap(shell::Result<T> result, const char* what) {
  // The message names the step that failed, for example "version: " followed by the shell's
  // message.
  if (!result) throw std::runtime_error(std::string(what) + ": " + result.error().message);
  return std::move(result).value();
}

void addPermission(shell::Capability& capability, const char* identifier) {
  auto added = capability.addPermission(identifier);
  if (!added) throw std::runtime_error("invalid permission: " + added.error().message);
}

shell::WindowConfig mainWindow() {
  shell::WindowConfig window;  // every value not set here is the shell's default
  window.label = "main";
  window.create = true;
  window.url = "index.html";
  window.title = kProductName;
  window.width = 800;
  window.height = 600;
  window.minWidth = 1530;
  window.minHeight = 865;
  window.center = true;
  window.dragDropEnabled = false;
  window.additionalBrowserArgs = "--enable-features=WebHID";
  // The UI's dark background (gray.800 of its theme): no light frame before the page paints.
  window.backgroundColor = kPageBackground;
  return window;
}

shell::Capability mainDialogCapability() {
  shell::Capability capability;
  capability.identifier = "main-dialog-capability";
  capability.description = "";
  capability.localPages = true;
  capability.windows = {"main"};
  // Each permission goes through addPermission, so the first invalid one throws and the ones after
  // it are never added.
  for (const char* permission : {"dialog:allow-open", "dialog:allow-save", "fs:allow-write-text-file",
                                 "fs:allow-read-file", "shell:allow-open"}) {
    addPermission(capability, permission);
  }
  // This is how the test build's build-context fault works: with J7_FAULT=build-context the extra
  // permission is added, its rejection throws, and build_context fails on its thread.
  if (faultInjected("build-context")) addPermission(capability, "dialog:allow-everything");
  return capability;
}

}  // namespace

shell::AppContext build_context() {
  shell::AppContext context;
  context.productName = kProductName;
  context.version = unwrap(shell::parseSemanticVersion("1.3.2"), "version");
  context.identifier = kIdentifier;

  // These copy fields set just above, so they must come after those lines.
  context.package.name = context.productName;
  context.package.version = context.version;
  context.package.authors = "you";
  context.package.packageName = "KORVELINE-J7";
  context.package.description = "Configurator for the KORVELINE J7 wireless gaming mouse";

  context.buildInputs.frontendDist = "../appFile";
  context.buildInputs.bundleIcons = {"icons/favicon.png", "icons/favicon.ico"};

  context.security.contentSecurityPolicy = std::nullopt;
  context.security.pattern = shell::SecurityPattern::Direct;
  context.withGlobalApi = true;

  context.windows = {mainWindow()};
  context.capabilities = {mainDialogCapability()};
  // front() relies on the capabilities list set on the line before, and the grants are resolved
  // from that one capability only.
  context.grants = unwrap(shell::resolveGrants(context.capabilities.front()), "grants");

  context.assets = &assets::embeddedAssetTable();
  context.defaultWindowIcon = defaultWindowIcon();
  context.globalApi = shell::globalApiScripts();
  return context;
}

}  // namespace app
