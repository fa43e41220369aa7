#include <gtest/gtest.h>
#include <png.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "app/default_icon.h"
#include "app/tray_icon.h"

namespace {

std::vector<std::uint8_t> encodePng(const std::vector<std::uint8_t>& pixels, std::uint32_t width,
                                    std::uint32_t height, png_uint_32 format) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = width;
  image.height = height;
  image.format = format;
  png_alloc_size_t size = 0;
  EXPECT_TRUE(png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), 0, nullptr));
  std::vector<std::uint8_t> out(size);
  EXPECT_TRUE(png_image_write_to_memory(&image, out.data(), &size, 0, pixels.data(), 0, nullptr));
  out.resize(size);
  return out;
}

TEST(TrayIcon, CompiledPictureIs128By128Rgba) {
  auto image = app::decodePngToRgba(app::trayIconPng());
  ASSERT_TRUE(image);
  EXPECT_EQ(image->width, 128u);
  EXPECT_EQ(image->height, 128u);
  EXPECT_EQ(image->pixels.size(), 65536u);
  // The corners of the tile are see-through; its middle is not.
  EXPECT_EQ(image->pixels[3], 0);
  EXPECT_EQ(image->pixels[(64 * 128 + 64) * 4 + 3], 255);
}

TEST(TrayIcon, LoadsTheCompiledPicture) {
  unsetenv("J7_FAULT");
  auto image = app::load_tray_icon();
  ASSERT_TRUE(image);
  EXPECT_EQ(image->width, 128u);
}

// The window icon is converted from the same file at build time (and falls back to a drawn
// stand-in when it cannot read it): both must show the same picture.
TEST(TrayIcon, SamePixelsAsTheDefaultWindowIcon) {
  unsetenv("J7_FAULT");
  auto tray = app::load_tray_icon();
  ASSERT_TRUE(tray);
  const shell::Icon window = app::defaultWindowIcon();
  EXPECT_EQ(window.width, tray->width);
  EXPECT_EQ(window.height, tray->height);
  EXPECT_TRUE(window.rgba == tray->pixels);
}

TEST(TrayIcon, InjectedFaultMakesThePictureUndecodable) {
  setenv("J7_FAULT", "tray-icon", 1);
  EXPECT_FALSE(app::load_tray_icon());
  unsetenv("J7_FAULT");
}

TEST(TrayIcon, BrokenStreamsAreFailures) {
  auto png = app::trayIconPng();
  std::vector<std::uint8_t> corrupt(png.begin(), png.end());
  corrupt[corrupt.size() / 2] ^= 0xFF;  // breaks the IDAT checksum or the deflate stream
  const std::vector<std::vector<std::uint8_t>> cases = {
      {},
      {0x89, 'P', 'N', 'G'},
      std::vector<std::uint8_t>(png.begin(), png.begin() + 40),       // header only
      std::vector<std::uint8_t>(png.begin(), png.end() - 20),         // no IEND
      corrupt,
      std::vector<std::uint8_t>(1000, 0xAB),
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    EXPECT_FALSE(app::decodePngToRgba(cases[i])) << "case " << i;
  }
}

TEST(TrayIcon, OtherColourTypesBecomeRgba) {
  // A 2 x 1 grey picture: black and white.
  auto png = encodePng({0x00, 0xFF}, 2, 1, PNG_FORMAT_GRAY);
  auto image = app::decodePngToRgba(png);
  ASSERT_TRUE(image);
  EXPECT_EQ(image->pixels, (std::vector<std::uint8_t>{0, 0, 0, 255, 255, 255, 255, 255}));
}

}  // namespace
