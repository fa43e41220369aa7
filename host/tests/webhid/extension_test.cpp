/*
 * Tests how the WebHID extension reads its command-line options, the simulator configuration
 * script built from them, the extension that injects navigator.hid, and the udev rule file that is
 * packaged with it. The second argument of parseWebHidOptions decides whether the test-only
 * --fake-hid is accepted. With false it is dropped, a warning is written to stderr, and --simulate
 * still holds.
 */
#include "webhid/webhid_extension.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>

namespace webhid {
namespace {

TEST(WebHidOptions, ReadsSimulateAndFakeHidFromTheCommandLine) {
  auto none = parseWebHidOptions({"korveline-j7", "--automation"}, true);
  EXPECT_FALSE(none.simulate);
  EXPECT_FALSE(none.fakeHidScript);

  auto both = parseWebHidOptions({"korveline-j7", "--simulate", "--fake-hid=/tmp/devices.json"}, true);
  EXPECT_TRUE(both.simulate);
  ASSERT_TRUE(both.fakeHidScript);
  EXPECT_EQ(both.fakeHidScript->string(), "/tmp/devices.json");

  // An empty file name or a look-alike flag is not the option.
  EXPECT_FALSE(parseWebHidOptions({"x", "--fake-hid="}, true).fakeHidScript);
  // Without "=" and a file name, --fake-hid gives no script.
  EXPECT_FALSE(parseWebHidOptions({"x", "--fake-hid"}, true).fakeHidScript);
  // A longer flag that only starts with the option's name is not taken for it.
  EXPECT_FALSE(parseWebHidOptions({"x", "--fake-hidden=/tmp/devices.json"}, true).fakeHidScript);
  // The flag must be exactly --simulate.
  EXPECT_FALSE(parseWebHidOptions({"x", "--simulated"}, true).simulate);
}

TEST(WebHidOptions, SimulateTakesTheProductsPluggedInAndTheFirmwareVersion) {
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> products;
    std::optional<std::string> firmware;
    std::string config;  // the script that configures the simulator, empty for its defaults
  };
  // Listing products sets connected and granted to true for each one listed and to false for the
  // other of cable and dongle. A firmware version alone sets only state.version on both. In the
  // last row the unknown "mouse" is dropped, and the version with a quote is refused entirely, so
  // none of its text reaches the script.
  const std::vector<Case> cases = {
      {{"--simulate"}, {}, std::nullopt, ""},
      {{"--simulate=cable,dongle"}, {"cable", "dongle"}, std::nullopt,
       R"(window.__j7simConfig = {"cable":{"connected":true,"granted":true},"dongle":{"connected":true,"granted":true}};)"},
      {{"--simulate=dongle"}, {"dongle"}, std::nullopt,
       R"(window.__j7simConfig = {"cable":{"connected":false,"granted":false},"dongle":{"connected":true,"granted":true}};)"},
      {{"--simulate", "--simulate-firmware=3.1.1"}, {}, "3.1.1",
       R"(window.__j7simConfig = {"cable":{"state":{"version":"3.1.1"}},"dongle":{"state":{"version":"3.1.1"}}};)"},
      // Unknown products and versions that are not digits and dots are left out.
      {{"--simulate=mouse,cable", "--simulate-firmware=1.0\"};alert(1);//"}, {"cable"}, std::nullopt,
       R"(window.__j7simConfig = {"cable":{"connected":true,"granted":true},"dongle":{"connected":false,"granted":false}};)"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args{"korveline-j7"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    // Whatever parsing writes to stderr is captured and thrown away.
    testing::internal::CaptureStderr();
    auto options = parseWebHidOptions(args, false);
    testing::internal::GetCapturedStderr();
    EXPECT_TRUE(options.simulate) << c.args[0];
    EXPECT_EQ(options.simulatedProducts, c.products) << c.args[0];
    EXPECT_EQ(options.simulatedFirmware, c.firmware) << c.args[0];
    const std::string script = simulatorConfigScript(options);
    // The last character of a non-empty script is cut off before comparing, so the table lists
    // each script without it.
    EXPECT_EQ(script.empty() ? "" : script.substr(0, script.size() - 1), c.config) << c.args[0];
  }
}

TEST(WebHidOptions, TheShippedProgramRefusesTheFakeDevices) {
  testing::internal::CaptureStderr();
  auto shipped = parseWebHidOptions({"korveline-j7", "--simulate", "--fake-hid=/tmp/devices.json"}, false);
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_FALSE(shipped.fakeHidScript);
  EXPECT_TRUE(shipped.simulate);  // a user option, not a test one
  EXPECT_NE(said.find("--fake-hid is an option of the test build only"), std::string::npos) << said;
}

// Default options mean real devices. The extension is named after the channel, its start script
// defines hid on Navigator.prototype, and scriptControls is false unless navigatorHidScript is
// asked for it.
TEST(WebHidExtension, InjectsNavigatorHidWithItsChannel) {
  auto [extension, startLine] = makeWebHidExtension(WebHidOptions{});
  EXPECT_EQ(startLine, "");  // real devices: nothing to say
  EXPECT_EQ(extension.name, kChannelName);
  EXPECT_NE(extension.documentStartScript.find("Navigator.prototype, 'hid'"), std::string::npos);
  // The test hook exists only with the fake backend.
  EXPECT_NE(extension.documentStartScript.find(R"("scriptControls":false)"), std::string::npos);
  EXPECT_NE(navigatorHidScript(true).find(R"("scriptControls":true)"), std::string::npos);
  EXPECT_TRUE(extension.onMessage);
}

// A start that only hands over to the running instance makes the extension too, and must not
// claim to run the simulated mouse: making it says nothing, and the caller prints its line.
TEST(WebHidExtension, TheSimulatedMouseIsNamedByItsStartLineNotWhenMade) {
  // Making the extension must print nothing; the simulator's notice comes back as startLine, and
  // the caller prints it.
  WebHidOptions options;
  options.simulate = true;
  testing::internal::CaptureStderr();
  auto made = makeWebHidExtension(options);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(made.startLine, "webhid: simulated KORVELINE J7 in place of WebHID (--simulate)");
  EXPECT_NE(made.extension.documentStartScript.find("__j7sim"), std::string::npos);
}

TEST(WebHidExtension, TheRuleHintNamesTheShippedRule) {
  EXPECT_NE(udevRuleHint().find("packaging/udev/69-korveline-j7.rules"), std::string::npos);
}

// The rules file is reached relative to the fixtures directory. Every line that is not empty and
// not a comment must match this one form exactly, with the vendor ID as four lowercase hex digits.
TEST(UdevRule, GivesTheSeatUserEveryMouseVendorIdInLowerCase) {
  std::ifstream in(std::string(J7_WEBHID_TEST_FIXTURES) + "/../../../../packaging/udev/69-korveline-j7.rules");
  ASSERT_TRUE(in) << "packaging/udev/69-korveline-j7.rules is missing";
  const std::regex rule(R"re(^KERNEL=="hidraw\*", SUBSYSTEM=="hidraw", ATTRS\{idVendor\}=="([0-9a-f]{4})", TAG\+="uaccess"$)re");
  std::set<std::string> vendors;
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::smatch m;
    ASSERT_TRUE(std::regex_match(line, m, rule)) << line;
    vendors.insert(m[1]);
  }
  // Collected in a set, a repeated vendor still passes, but a missing or extra vendor fails.
  EXPECT_EQ(vendors, (std::set<std::string>{"a8a4", "a8a5", "3837"}));
}

}  // namespace
}  // namespace webhid
