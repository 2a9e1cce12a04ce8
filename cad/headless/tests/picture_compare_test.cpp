// The comparison of pictures that allows the rasteriser's rounding: an edge
// moved by one pixel passes, a change of what is drawn does not.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "cad/headless/headless_context.h"
#include "platform/testing/temp_dir.h"

namespace velta::cad::headless {
namespace picture_compare_test {
namespace {

// A grey picture with a dark vertical bar of width 3 starting at column x,
// and a striped (textured) block in its right half unless plain.
RgbaImage Picture(int x, bool plain = false) {
  RgbaImage img(40, 30, {200, 200, 200, 255});
  for (int y = 0; y < 30; ++y) {
    for (int i = x; i < x + 3; ++i) img.Set(i, y, {20, 20, 20, 255});
    for (int i = 24; i < 38; ++i) {
      const bool stripe = !plain && (i + y) % 4 < 2;
      if (y >= 5 && y < 25) img.Set(i, y, stripe ? Rgba{150, 90, 40, 255} : Rgba{180, 120, 60, 255});
    }
  }
  return img;
}

TEST(PictureCompare, AnEdgeMovedByOnePixelPassesAChangeOfWhatIsDrawnFails) {
  testing::TempDir out;
  testing::ScopedEnv env("VELTA_TEST_OUTPUT", out.path().string());
  const RgbaImage stored = Picture(10);
  EXPECT_EQ(CompareWithPicturesShifted(Picture(10), stored, 8, 1, 0, "same"), "");
  EXPECT_EQ(CompareWithPicturesShifted(Picture(11), stored, 8, 1, 0, "moved"), "");
  // The plain comparison refuses the moved edge.
  EXPECT_NE(CompareWithPictures(Picture(11), stored, 8, "moved_plain"), "");

  // Moved by three pixels, or the texture gone: whole areas without a match.
  const std::string moved = CompareWithPicturesShifted(Picture(13), stored, 8, 1, 0, "moved_far");
  EXPECT_NE(moved.find("pixels without a match"), std::string::npos) << moved;
  const std::string plain = CompareWithPicturesShifted(Picture(10, true), stored, 8, 1, 20, "plain");
  EXPECT_NE(plain.find("pixels without a match"), std::string::npos) << plain;
  EXPECT_TRUE(std::filesystem::exists(out / "plain.diff.png"));
  // A few stray pixels are allowed when the caller says so.
  RgbaImage stray = Picture(10);
  stray.Set(0, 0, {0, 255, 0, 255});
  EXPECT_NE(CompareWithPicturesShifted(stray, stored, 8, 1, 0, "stray"), "");
  EXPECT_EQ(CompareWithPicturesShifted(stray, stored, 8, 1, 1, "stray"), "");
  // Another size never matches.
  EXPECT_NE(CompareWithPicturesShifted(RgbaImage(40, 31), stored, 8, 1, 10000, "size").find("differ in size"),
            std::string::npos);
}

}  // namespace
}  // namespace picture_compare_test
}  // namespace velta::cad::headless
