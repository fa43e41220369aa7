#pragma once
// Start-up failures on demand, for the tests of the failure paths. Only the test executable
// korveline-j7-faults honours J7_FAULT=<point>; the shipped program never fails on purpose.
//   single-instance  the single-instance service cannot be built
//   context-thread   the context thread cannot be created
//   build-context    build_context fails on its thread
//   setup            the setup hook fails
//   tray-icon        the tray picture cannot be decoded

#include <string_view>

namespace app {

bool faultInjected(std::string_view point);

}  // namespace app
