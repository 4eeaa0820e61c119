/*
 * Tests two terrain hill-shading helpers. The first checks that `meshCells` never returns less
 * than one cell at any zoom, including NaN. The second checks that `screenCorners` gives Mercator
 * points that `mercatorToScreen` maps back onto the viewport's corners at several bearings.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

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
  // Steps 0 to 1799 sweep the zoom from 1.00 to 18.99 in hundredths.
  for (int step = 0; step <= 1799; ++step) {
    const float zoom = 1.0f + static_cast<float>(step) * 0.01f;
    ASSERT_GE(HillShading::meshCells(zoom), 1) << zoom;
  }
  EXPECT_GE(HillShading::meshCells(18.999f), 1);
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
    // The corners are in points: a 640 × 960 viewport at density 2 is 320 × 480. They run
    // clockwise from the top left.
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
