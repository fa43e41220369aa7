#include "shell/window_fit.h"

#include <gtest/gtest.h>

namespace shell {
namespace {

constexpr WindowSize kWanted{1530, 865};
constexpr FrameExtents kOpenbox{1, 1, 22, 4};  // a title bar and thin borders

struct Case {
  const char* screen;
  ScreenRect workArea;
  FrameExtents frame;
  WindowFit expected;
};

TEST(WindowFit, AWindowTooLargeForTheWorkAreaTakesTheLargestSizeThatFitsCentred) {
  const Case cases[] = {
      // Room enough: size, minimum and place stay as configured.
      {"1920 x 1080 with a 32-pixel panel", {0, 32, 1920, 1048}, kOpenbox, {true, {1530, 865}, {1530, 865}, 194, 110}},
      // A laptop screen with a panel: both ways too small.
      {"1366 x 768 with a panel", {0, 32, 1366, 736}, kOpenbox, {false, {1364, 710}, {1364, 710}, 0, 32}},
      // 1920 x 1080 at 125 %: the width fits once the frame is in, the height does not.
      {"1536 x 864 logical", {0, 0, 1536, 864}, kOpenbox, {false, {1530, 838}, {1530, 838}, 2, 0}},
      // A second monitor to the right, with its own panel at the bottom.
      {"1366 x 768 beside another", {1920, 0, 1366, 740}, FrameExtents{}, {false, {1366, 740}, {1366, 740}, 1920, 0}},
      // Exactly the window with its frame: it fits.
      {"just large enough", {0, 0, 1532, 891}, kOpenbox, {true, {1530, 865}, {1530, 865}, 0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.screen);
    const WindowFit fit = fitToWorkArea(kWanted, kWanted, c.frame, c.workArea);
    EXPECT_EQ(fit.fits, c.expected.fits);
    EXPECT_EQ(fit.size.width, c.expected.size.width);
    EXPECT_EQ(fit.size.height, c.expected.size.height);
    EXPECT_EQ(fit.minimum.width, c.expected.minimum.width);
    EXPECT_EQ(fit.minimum.height, c.expected.minimum.height);
    EXPECT_EQ(fit.x, c.expected.x);
    EXPECT_EQ(fit.y, c.expected.y);
  }
}

TEST(WindowFit, AMinimumBelowTheFittedSizeStaysAsConfigured) {
  const WindowFit fit = fitToWorkArea({1530, 865}, {800, 600}, kOpenbox, {0, 0, 1366, 768});
  EXPECT_FALSE(fit.fits);
  EXPECT_EQ(fit.size.width, 1364);
  EXPECT_EQ(fit.size.height, 742);
  EXPECT_EQ(fit.minimum.width, 800);
  EXPECT_EQ(fit.minimum.height, 600);
}

TEST(WindowFit, AFrameLargerThanTheWorkAreaStillLeavesAWindow) {
  const WindowFit fit = fitToWorkArea(kWanted, kWanted, {10, 10, 400, 400}, {0, 0, 640, 480});
  EXPECT_FALSE(fit.fits);
  EXPECT_EQ(fit.size.width, 620);
  EXPECT_EQ(fit.size.height, 1);
  EXPECT_EQ(fit.minimum.height, 1);
}

}  // namespace
}  // namespace shell
