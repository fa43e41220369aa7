#include "window_fit.h"

#include <algorithm>

namespace shell {

WindowFit fitToWorkArea(WindowSize wanted, WindowSize minimum, FrameExtents frame, ScreenRect workArea) {
  const int roomWidth = std::max(1, workArea.width - frame.left - frame.right);
  const int roomHeight = std::max(1, workArea.height - frame.top - frame.bottom);
  WindowFit fit;
  fit.fits = wanted.width <= roomWidth && wanted.height <= roomHeight;
  fit.size = {std::min(wanted.width, roomWidth), std::min(wanted.height, roomHeight)};
  fit.minimum = {std::min(minimum.width, roomWidth), std::min(minimum.height, roomHeight)};
  fit.x = workArea.x + (roomWidth - fit.size.width) / 2;
  fit.y = workArea.y + (roomHeight - fit.size.height) / 2;
  return fit;
}

}  // namespace shell
