#pragma once
// The size and place of a window on a screen too small for it: where the monitor's work area
// (the screen less its panels) cannot hold the window with its frame, the window opens at the
// largest size that fits, centred in that area, and its minimum is no larger. Where it fits,
// nothing changes.

namespace shell {

struct ScreenRect {
  int x = 0, y = 0, width = 0, height = 0;
};

// The window manager's frame around a window (title bar and borders).
struct FrameExtents {
  int left = 0, right = 0, top = 0, bottom = 0;
};

struct WindowSize {
  int width = 0, height = 0;
};

struct WindowFit {
  bool fits = true;    // the wanted size fits as it is: size, minimum and place stay as configured
  WindowSize size;     // the client size to use
  WindowSize minimum;  // the minimum to hold
  int x = 0, y = 0;    // the frame's top-left corner, centring the frame in the work area
};

WindowFit fitToWorkArea(WindowSize wanted, WindowSize minimum, FrameExtents frame, ScreenRect workArea);

}  // namespace shell
