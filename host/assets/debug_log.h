// The resolver's debug output, routed to whatever sink the host installs.
#pragma once

#include <string_view>

namespace assets {

void writeDebugLine(std::string_view line);

}  // namespace assets
