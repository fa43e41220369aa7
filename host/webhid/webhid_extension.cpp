/*
 * Builds the WebHID page extension and reads its command-line flags. With --simulate and the
 * simulator asset embedded, the simulator script is injected and every channel message is
 * rejected. Otherwise the navigator.hid script is injected, and a ServiceHolder shared by the
 * message handler creates the HidService on the first message, with a fake or hidraw backend,
 * grants kept in the app's data directory, and an exit hook that shuts it down. Each message is
 * checked for window "main" and a local page before the service sees it.
 */
#include "webhid_extension.h"

#include <algorithm>
#include <cstdio>
#include <memory>

#include "assets/asset_table.h"
#include "backend/fake_backend.h"
#include "backend/hidraw_backend.h"
#include "hid_service.h"
#include "shell/app_handle.h"
#include "shell/chooser.h"

namespace webhid {

extern const char* const kNavigatorHidSource;  // page/navigator_hid.js, embedded at build time

namespace {

void logLine(const std::string& line) {
  std::fprintf(stderr, "%s\n", line.c_str());
  std::fflush(stderr);
}

// A fake script that fails to load still yields a fake backend, with an empty device list, so a
// run with --fake-hid never falls back to hidraw.
std::shared_ptr<HidBackend> makeBackend(const WebHidOptions& options) {
  if (options.fakeHidScript) {
    std::string error;
    auto fake = FakeBackend::fromFile(*options.fakeHidScript, error);
    if (fake) {
      logLine("webhid: scripted fake HID devices from " + options.fakeHidScript->string() + " (test only)");
      return std::shared_ptr<HidBackend>(std::move(fake));
    }
    logLine("webhid: cannot use the fake HID script: " + error + "; no HID devices");
    std::string none;
    return std::shared_ptr<HidBackend>(FakeBackend::fromJson({{"devices", nlohmann::json::array()}}, none));
  }
  return std::make_shared<HidrawBackend>();
}

// The service starts with the first message of the page, when the application exists.
struct ServiceHolder {
  WebHidOptions options;
  ChooserTextsSource chooserTexts;
  std::shared_ptr<HidService> service;

  // Creates the service once; later calls return the same one. Each hook captures its own copy of
  // the app handle.
  HidService& get(shell::AppHandle& app) {
    if (service) return *service;
    ServiceHooks hooks;
    hooks.runOnMainThread = [app](std::function<void()> fn) mutable { app.runOnMainThread(std::move(fn)); };
    hooks.runInBackground = [app](std::function<void()> fn) mutable { app.spawnTask(std::move(fn)); };
    hooks.chooseFromList = [app](shell::ListChooserTexts texts, std::vector<std::string> items,
                                 std::function<void(std::optional<std::size_t>)> done) mutable {
      shell::chooseFromList(app, std::move(texts), std::move(items), std::move(done));
    };
    // Left unset without a source, which the header documents as the English chooser.
    if (chooserTexts) {
      hooks.chooserTexts = [app, source = chooserTexts]() mutable { return source(app); };
    }
    hooks.log = logLine;
    ServiceOptions serviceOptions;
    // True whenever a fake script path was given, even if loading it failed in makeBackend.
    serviceOptions.scriptControls = options.fakeHidScript.has_value();
    serviceOptions.udevRuleHint = udevRuleHint();
    service = HidService::create(makeBackend(options),
                                 std::make_unique<GrantStore>(app.dataDir() / "hid-grants.json"),
                                 std::move(hooks), std::move(serviceOptions));
    service->start();
    // Device threads end before the process does.
    std::weak_ptr<HidService> weak = service;
    app.addExitHook([weak] {
      if (auto s = weak.lock()) s->shutdown();
    });
    return *service;
  }
};

}  // namespace

// Each argument is tested against every flag in turn. A later --simulate=<keys> replaces the
// products of an earlier one: "--simulate=cable,,foo" keeps cable, skips the empty key silently
// and logs foo. "--simulate=" alone leaves the list empty, which means the simulator's defaults.
WebHidOptions parseWebHidOptions(const std::vector<std::string>& args, bool testOptions) {
  WebHidOptions options;
  static constexpr std::string_view kFake = "--fake-hid";
  static constexpr std::string_view kProducts = "--simulate=";
  static constexpr std::string_view kFirmware = "--simulate-firmware=";
  for (const auto& a : args) {
    if (a == "--simulate") options.simulate = true;
    if (a.compare(0, kProducts.size(), kProducts) == 0) {
      options.simulate = true;
      options.simulatedProducts.clear();
      std::string_view rest = std::string_view(a).substr(kProducts.size());
      while (!rest.empty()) {
        auto comma = rest.find(',');
        std::string key(rest.substr(0, comma));
        // With no comma left, rest becomes empty and the loop ends after this key.
        rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
        if (key == "cable" || key == "dongle") {
          options.simulatedProducts.push_back(key);
        } else if (!key.empty()) {
          logLine("webhid: --simulate knows the products cable and dongle; ignored " + key);
        }
      }
    }
    if (a.compare(0, kFirmware.size(), kFirmware) == 0) {
      // The mouse reports its version as digits and dots, as the update page compares them.
      std::string version = a.substr(kFirmware.size());
      // "3.1.1" passes; "v3" or a string of 17 characters is refused with a log line and leaves
      // any earlier valid version in place.
      bool valid = !version.empty() && version.size() <= 16 &&
                   version.find_first_not_of("0123456789.") == std::string::npos;
      if (valid) options.simulatedFirmware = version;
      else logLine("webhid: --simulate-firmware takes a version such as 3.1.1; ignored");
    }
    if (a.compare(0, kFake.size(), kFake) != 0) continue;
    if (!testOptions) {
      logLine("webhid: --fake-hid is an option of the test build only; ignored");
    } else if (a.size() > kFake.size() + 1 && a[kFake.size()] == '=') {
      options.fakeHidScript = std::filesystem::path(a.substr(kFake.size() + 1));
    }
  }
  return options;
}

std::string udevRuleHint() {
  return "Allow access with the udev rule: sudo install -m 644 packaging/udev/69-korveline-j7.rules "
         "/etc/udev/rules.d/ && sudo udevadm control --reload-rules && sudo udevadm trigger, "
         "then unplug the mouse (or its receiver) and plug it in again.";
}

std::string simulatorConfigScript(const WebHidOptions& options) {
  // Example: products {"dongle"} without a firmware gives cable connected and granted false,
  // dongle true. With only a firmware, each product gets just "state", so the simulator keeps its
  // own plug-in defaults.
  if (options.simulatedProducts.empty() && !options.simulatedFirmware) return "";
  nlohmann::json config = nlohmann::json::object();
  for (const char* key : {"cable", "dongle"}) {
    nlohmann::json product = nlohmann::json::object();
    if (!options.simulatedProducts.empty()) {
      bool plugged = std::find(options.simulatedProducts.begin(), options.simulatedProducts.end(), key) !=
                     options.simulatedProducts.end();
      product["connected"] = plugged;
      product["granted"] = plugged;
    }
    if (options.simulatedFirmware) product["state"] = {{"version", *options.simulatedFirmware}};
    config[key] = product;
  }
  return "window.__j7simConfig = " + config.dump() + ";\n";
}

std::string navigatorHidScript(bool scriptControls) {
  const nlohmann::json config = {{"channel", kChannelName}, {"scriptControls", scriptControls}};
  // The embedded source is followed by "(config);", so it has to evaluate to something callable
  // with the config object.
  return std::string(kNavigatorHidSource) + "(" + config.dump() + ");\n";
}

WebHidExtension makeWebHidExtension(const WebHidOptions& options, ChooserTextsSource chooserTexts) {
  WebHidExtension made;
  shell::PageExtension& extension = made.extension;
  extension.name = kChannelName;
  extension.browserFeature = "WebHID";  // present where the window's browser arguments enable it

  // If the asset is absent, the code falls through to the real-device path, and startLine says
  // why.
  if (options.simulate) {
    auto script = assets::lookupAsset(assets::embeddedAssetTable(), kSimulatorAsset);
    if (script) {
      made.startLine = "webhid: simulated KORVELINE J7 in place of WebHID (--simulate)";
      extension.documentStartScript = simulatorConfigScript(options);
      extension.documentStartScript.append(script->begin(), script->end());
      // In simulated runs nothing reaches hardware: every message on the channel is refused.
      extension.onMessage = [](shell::AppHandle&, shell::PageMessage message) {
        message.reply.reject("NotAllowedError: WebHID is simulated in this run.");
      };
      return made;
    }
    made.startLine = std::string("webhid: --simulate needs ") + kSimulatorAsset +
                     " in the embedded UI, which this build lacks; using real HID devices";
  }

  // On this path startLine stays empty unless the simulator was asked for and missing.
  extension.documentStartScript = navigatorHidScript(options.fakeHidScript.has_value());
  auto holder = std::make_shared<ServiceHolder>();
  holder->options = options;
  holder->chooserTexts = std::move(chooserTexts);
  extension.onMessage = [holder](shell::AppHandle& app, shell::PageMessage message) {
    // The shell already refused everything but local pages of window "main"; check again here,
    // since this channel reaches hardware.
    if (message.windowLabel != "main" || !message.fromLocalPage) {
      message.reply.reject("NotAllowedError: not allowed outside the application's own page.");
      return;
    }
    // The reply is copied into both callbacks, so the Responder can outlive the message it came
    // from.
    shell::Reply reply = message.reply;
    holder->get(app).handleMessage(message.body,
                                   Responder{[reply](nlohmann::json v) { reply.resolve(std::move(v)); },
                                             [reply](std::string e) { reply.reject(std::move(e)); }});
  };
  return made;
}

}  // namespace webhid
