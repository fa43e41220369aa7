/*
 * Answers the test-build questions; the J7_FAULT_INJECTION compile flag decides both.
 */
#include "fault_injection.h"

#include <cstdlib>

namespace app {

bool faultInjected([[maybe_unused]] std::string_view point) {
#ifdef J7_FAULT_INJECTION
  const char* wanted = std::getenv("J7_FAULT");
  // A fault fires only on an exact match; an unset J7_FAULT fires none.
  return wanted && point == wanted;
#else
  return false;
#endif
}

bool testOptionsAllowed() {
#ifdef J7_FAULT_INJECTION
  return true;
#else
  return false;
#endif
}

}  // namespace app
