/*
 * Scans the DRI folder for a "renderD" entry this user may both read and write. A missing or
 * unreadable folder, or an error while iterating, ends the scan with false.
 */
#include "render_node.h"

#include <unistd.h>

#include <system_error>

namespace shell {

bool hasUsableRenderNode(const std::filesystem::path& driFolder) {
  std::error_code ec;
  for (std::filesystem::directory_iterator it(driFolder, ec), end; !ec && it != end; it.increment(ec)) {
    const auto name = it->path().filename().string();
    if (name.starts_with("renderD") && access(it->path().c_str(), R_OK | W_OK) == 0) return true;
  }
  return false;
}

}  // namespace shell
