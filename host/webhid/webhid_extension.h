#pragma once
// WebHID as a page extension of the shell: the navigator.hid page script for window "main" and
// the HID service behind its message channel. Options come from the command line:
//   --simulate          the UI's simulated mouse (asset "/sim/webhid-sim.js") in place of WebHID
//   --simulate=<keys>   the same, with these simulated products plugged in and granted: a comma
//                       list of "cable" (the mouse on its cable) and "dongle" (the receiver)
//   --simulate-firmware=<version>  the firmware version the simulated products report ("3.1.1")
//   --fake-hid=<file>   the scripted fake HID backend instead of hidraw, with its script
//                       controls in the page (the test build of the program only)

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "hid_service.h"
#include "shell/page_extension.h"

namespace webhid {

struct WebHidOptions {
  bool simulate = false;
  // The simulated products plugged in at start; empty: the simulator's defaults (the cable).
  std::vector<std::string> simulatedProducts;
  std::optional<std::string> simulatedFirmware;
  std::optional<std::filesystem::path> fakeHidScript;
};

// Reads the flags above out of argv (or AppHandle::args()); other arguments are ignored. Without
// testOptions (the shipped program) --fake-hid is refused with a line on standard error.
WebHidOptions parseWebHidOptions(const std::vector<std::string>& args, bool testOptions);

// The message handler name the page script posts to.
inline constexpr const char* kChannelName = "j7hid";
// The asset key of the simulated mouse's page script.
inline constexpr const char* kSimulatorAsset = "/sim/webhid-sim.js";

// The page script that defines navigator.hid (without the simulator).
std::string navigatorHidScript(bool scriptControls);

// What a user who cannot open the mouse is told.
std::string udevRuleHint();

// The script that sets the simulator's options before it runs (empty when all are defaults).
std::string simulatorConfigScript(const WebHidOptions& options);

// The device chooser's texts in the application's language, asked each time it opens.
using ChooserTextsSource = std::function<ChooserTexts(shell::AppHandle&)>;

struct WebHidExtension {
  shell::PageExtension extension;
  // What stands in for navigator.hid in this run, for standard error ("" for real devices). The
  // caller says it once this process runs the application: a start that only hands over to the
  // running instance opens nothing.
  std::string startLine;
};

// chooserTexts unset: the chooser speaks English.
WebHidExtension makeWebHidExtension(const WebHidOptions& options, ChooserTextsSource chooserTexts = {});

}  // namespace webhid
