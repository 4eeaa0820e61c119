/*
 * Tests how computeViewAreas fills a view's visible Mercator boxes, plus one check of how
 * wedgeBounds rounds. Each view comes from northUpView, and each test compares box widths and
 * heights against the screen's size in Mercator units. Flat views get one screen-sized area
 * repeated in every slot. Factors scale area 0 and area 6. Tilted views stretch area 6 ahead by a
 * zoom-dependent number of screen heights and widen the areas with the camera. Terrain views keep
 * the flat areas.
 */
#include <gtest/gtest.h>

#include "shared/vxcc/base/geometry/WedgeBounds.h"
#include "shared/vxcc/render/camera/ViewAreas.h"

namespace {

// Widened to 64 bits before subtracting, so edges far apart in the int32 range cannot overflow.
int64_t width(const MercatorBox& box) {
  return static_cast<int64_t>(box.maxX) - box.minX;
}

int64_t height(const MercatorBox& box) {
  return static_cast<int64_t>(box.maxY) - box.minY;
}

// 640 x 960 pixels at density 2 make a 320 x 480 point screen, centred at 2^20 on both axes.
VXViewState northUpView(float zoom) {
  VXViewState view;
  view.centerX = 1 << 20;
  view.centerY = 1 << 20;
  view.viewportWidth = 640;
  view.viewportHeight = 960;
  view.density = 2.0f;
  view.applyZoom(zoom);
  return view;
}

TEST(WedgeBounds, TruncatesTowardZero) {
  // -2.7 gives -2, not the -3 that flooring would give.
  const IntBox box = wedgeBounds(0.0f, 0.0f, 2.7f, 2.7f, 0.0f, 0.0f);
  EXPECT_EQ(box.minimum.x, -2);
  EXPECT_EQ(box.maximum.x, 2);
  EXPECT_EQ(box.minimum.y, 0);
}

TEST(ViewAreas, FlatViewsShareOneAreaOfTheScreen) {
  VXViewState view = northUpView(17.0f);
  computeViewAreas(view, false);
  // 320 x 480 points at scale 1, centred.
  EXPECT_NEAR(width(view.visibleAreas[0]), 320, 2);
  EXPECT_NEAR(height(view.visibleAreas[0]), 480, 2);
  for (const MercatorBox& area : view.visibleAreas) {
    EXPECT_EQ(area.minX, view.visibleAreas[0].minX);
    EXPECT_EQ(area.maxY, view.visibleAreas[0].maxY);
  }
}

TEST(ViewAreas, FactorsOtherThanOneScaleAreaZeroAndRebuildAreaSix) {
  VXViewState view = northUpView(17.0f);
  computeViewAreas(view, false, {1.3f, 2.0f});
  // A first factor of 1.3 scales area 0 only, and area 1 keeps the plain width. A second factor of
  // 2 doubles area 6 in both directions.
  EXPECT_NEAR(width(view.visibleAreas[0]), 1.3 * 321, 2);
  EXPECT_NEAR(width(view.visibleAreas[1]), 320, 2);
  EXPECT_NEAR(width(view.visibleAreas[6]), 2 * 321, 2);
  EXPECT_NEAR(height(view.visibleAreas[6]), 2 * 481, 2);
}

TEST(ViewAreas, TiltedViewsReachFurtherAheadByZoom) {
  // North up, area 6 reaches f6 screen heights north of the centre (the top of a tilted
  // screen is its far side) and half a screen height south: f6 is 4.1 up to zoom 17 and 5.6
  // at 18.
  const struct {
    float zoom;
    float f6;
  } cases[] = {{17.0f, 4.1f}, {18.0f, 5.6f}};
  for (const auto& c : cases) {
    VXViewState view = northUpView(c.zoom);
    computeViewAreas(view, true);
    // Screen height in Mercator units. With north up, smaller y lies ahead, so the reach ahead is
    // measured from centerY down to minY.
    const double screenHeight = 480.0 / view.scale;
    EXPECT_NEAR((view.centerY - view.visibleAreas[6].minY) / screenHeight, c.f6, 0.01) << c.zoom;
    EXPECT_NEAR((view.visibleAreas[6].maxY - view.centerY) / screenHeight, 0.5, 0.01) << c.zoom;
  }
}

TEST(ViewAreas, TiltFactorGrowsTheAreasUpToTwice) {
  VXViewState flat = northUpView(16.0f);
  computeViewAreas(flat, true);
  const struct {
    float center;
    float distance;
    double k;
  } cases[] = {{0.3f, 288.0f, 2.0}, {0.6f, 144.0f, 1.55}};
  for (const auto& c : cases) {
    VXViewState view = northUpView(16.0f);
    view.camera[0].center = c.center;
    view.camera[0].distance = c.distance;
    computeViewAreas(view, true);
    EXPECT_NEAR(static_cast<double>(width(view.visibleAreas[0])) / width(flat.visibleAreas[0]), c.k,
                0.01);
    // Area 1 keeps the size before growing.
    EXPECT_EQ(width(view.visibleAreas[1]), width(flat.visibleAreas[1]));
  }
}

// Terrain.
TEST(ViewAreas, TerrainViewsReachAsFarAheadAsBehindAndDoNotGrowWithTheTilt) {
  VXViewState flat = northUpView(16.0f);
  computeViewAreas(flat, false);
  VXViewState terrain = northUpView(16.0f);
  terrain.camera[0].distance = 288.0f;
  // The last argument marks terrain. Area 0 must match the flat view exactly, even with the
  // distance of 288 that doubled it in the tilted test.
  computeViewAreas(terrain, true, {1.0f, 1.0f}, true);
  const MercatorBox& first = terrain.visibleAreas[0];
  const MercatorBox& flatFirst = flat.visibleAreas[0];
  EXPECT_EQ(first.minX, flatFirst.minX);
  EXPECT_EQ(first.minY, flatFirst.minY);
  EXPECT_EQ(first.maxX, flatFirst.maxX);
  EXPECT_EQ(first.maxY, flatFirst.maxY);
  // Area 6 keeps its 4.1 screen heights ahead, ungrown by the camera's distance.
  const double screenHeight = 480.0 / terrain.scale;
  EXPECT_NEAR((terrain.centerY - terrain.visibleAreas[6].minY) / screenHeight, 4.1, 0.01);
}

}  // namespace
