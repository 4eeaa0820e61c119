#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>

#include "platform/image/RGBAImage.h"
#include "platform/ui/Geometry.h"

namespace platform {
class Bitmap;
}

namespace platform::testing {

// The bundle the toolkit tests read pictures and fonts from: a temporary folder made once
// per process (YPK_BUNDLE_DIR points at it) with these pictures in "images/":
//   "solid.png" (4 x 4) and "solid@2x.png" (8 x 8), RGB (170, 200, 51);
//   "checker.png", 2 x 2 pixels alternating red and blue;
//   "track@2x.png", 40 x 10 points: 18 points red, one point green, the rest blue.
const std::filesystem::path& testBundle();

// A picture of one colour.
RGBAImage solidImage(int width, int height, std::array<std::uint8_t, 4> rgba);

// Binds the main loop, puts the screen at 320 x 568 and clears the shared state (alerts,
// appearance) around every test.
class ToolkitTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Runs the main queue until it is empty (a bounded number of turns).
  static void pump();
};

// Pixels compared with a tolerance per channel.
::testing::AssertionResult pixelNear(const Bitmap& bitmap, int x, int y, std::array<int, 3> rgb,
                                     int tolerance = 0);

}  // namespace platform::testing
