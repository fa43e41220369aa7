#pragma once
// What only the test build of the program (korveline-j7-faults) does. Start-up failures on
// demand, for the tests of the failure paths: the test build honours J7_FAULT=<point>; the
// shipped program never fails on purpose.
//   single-instance  the single-instance service cannot be built
//   context-thread   the context thread cannot be created
//   build-context    build_context fails on its thread
//   setup            the setup hook fails
//   tray-icon        the tray picture cannot be decoded
//   slow-exit        the exit steps take 1.5 s longer (a start during the shutdown can meet them)

#include <string_view>

namespace app {

bool faultInjected(std::string_view point);

// True in the test build only: it takes the test-only start options (the scripted fake HID
// devices, --fake-hid, and their script controls; --page-script); the shipped program refuses them.
bool testOptionsAllowed();

}  // namespace app
