#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "shared/vxcc/render/terrain/HillShading.h"
#include "shared/vxcc/view/VXViewState.h"

namespace {

TEST(HillShading, MeshCellsFollowTheZoomAndNeverFallBelowOne) {
  EXPECT_EQ(HillShading::meshCells(8.0f), 32);
  EXPECT_EQ(HillShading::meshCells(13.0f), 128);
  EXPECT_EQ(HillShading::meshCells(13.5f), 68);
  // Where the formula reaches nothing or less, shading still shows up to zoom 15.95.
  EXPECT_EQ(HillShading::meshCells(6.0f), 1);
  EXPECT_EQ(HillShading::meshCells(15.9f), 1);
  EXPECT_EQ(HillShading::meshCells(std::numeric_limits<float>::quiet_NaN()), 1);
  for (int step = 0; step <= 1799; ++step) {
    const float zoom = 1.0f + static_cast<float>(step) * 0.01f;
    ASSERT_GE(HillShading::meshCells(zoom), 1) << zoom;
  }
  EXPECT_GE(HillShading::meshCells(18.999f), 1);
}

TEST(HillShading, PicturesKeepTheViewportOrGrowToPowersOfTwo) {
  using Sides = std::array<int, 2>;
  EXPECT_EQ(HillShading::pictureSides(500, 300, true), (Sides{500, 300}));
  EXPECT_EQ(HillShading::pictureSides(500, 300, false), (Sides{512, 512}));
  EXPECT_EQ(HillShading::pictureSides(512, 1, false), (Sides{512, 1}));
  EXPECT_EQ(HillShading::pictureSides(0, 300, false), (Sides{0, 0}));
  EXPECT_EQ(HillShading::pictureSides(-4, 300, true), (Sides{0, 0}));
}

// Read-back rows of 3 pixels, bottom row first: each pixel's bytes are its row + 1.
std::vector<uint8_t> readRows(int rows) {
  std::vector<uint8_t> pixels;
  for (int row = 0; row < rows; ++row) {
    pixels.insert(pixels.end(), 3 * 4, static_cast<uint8_t>(row + 1));
  }
  return pixels;
}

// The first byte of each picture row at column `column`.
std::vector<int> column(const HillShading::Picture& picture, int x) {
  std::vector<int> values;
  for (int row = 0; row < picture.textureHeight; ++row) {
    values.push_back(
        picture.pixels[(static_cast<std::size_t>(row) * picture.textureWidth + x) * 4]);
  }
  return values;
}

TEST(HillShading, PicturesTakeTheReadRowsFlippedOrAsReadAlsoWhenPadded) {
  struct Case {
    int textureWidth;
    int textureHeight;
    bool flip;
    std::vector<int> firstColumn;
  };
  const std::vector<uint8_t> read = readRows(3);
  const Case cases[] = {
      {3, 3, true, {3, 2, 1}},
      {3, 3, false, {1, 2, 3}},
      {4, 4, true, {3, 2, 1, 0}},
      // Padding for a driver that needs powers of two keeps the rows, not a blank picture.
      {4, 4, false, {1, 2, 3, 0}},
  };
  for (const Case& c : cases) {
    HillShading::Picture picture;
    picture.textureWidth = c.textureWidth;
    picture.textureHeight = c.textureHeight;
    HillShading::fillPicture(read.data(), 3, 3, c.flip, picture);
    EXPECT_EQ(picture.width, 3);
    EXPECT_EQ(picture.height, 3);
    ASSERT_EQ(picture.pixels.size(),
              static_cast<std::size_t>(c.textureWidth * c.textureHeight * 4));
    EXPECT_EQ(column(picture, 2), c.firstColumn) << c.textureWidth << c.flip;
    if (c.textureWidth == 4) {
      EXPECT_EQ(column(picture, 3), (std::vector<int>{0, 0, 0, 0}));
    }
  }
}

TEST(HillShading, ScreenCornersLieUnderTheScreenCornersAtAnyBearing) {
  VXViewState view;
  view.viewportWidth = 640;
  view.viewportHeight = 960;
  view.density = 2.0f;
  view.scale = 1.0f / 16.0f;
  view.centerX = 17439000.0;
  view.centerY = 12227000.0;
  for (const float angle : {0.0f, 30.0f, 200.0f}) {
    view.angle = angle;
    const auto corners = HillShading::screenCorners(view);
    const double expected[4][2] = {{0, 0}, {320, 0}, {320, 480}, {0, 480}};
    for (int corner = 0; corner < 4; ++corner) {
      double x = 0.0;
      double y = 0.0;
      view.mercatorToScreen(corners[static_cast<std::size_t>(corner)].x,
                            corners[static_cast<std::size_t>(corner)].y, x, y);
      EXPECT_NEAR(x, expected[corner][0], 0.5) << angle << " corner " << corner;
      EXPECT_NEAR(y, expected[corner][1], 0.5) << angle << " corner " << corner;
    }
  }
}

}  // namespace
