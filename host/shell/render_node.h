#pragma once
// Whether the machine has a GPU the web engine can draw with: a DRM render node this user may
// open. Without one, the engine's GL is Mesa's software rasteriser, and compositing an animated
// page through it costs several cores.

#include <filesystem>

namespace shell {

// A "renderD<n>" node in `driFolder` that this user can read and write.
bool hasUsableRenderNode(const std::filesystem::path& driFolder = "/dev/dri");

}  // namespace shell
