// What a frame's set-up derives from its view: the ground quadrilateral, the label step and
// the terrain shading strength.

#include <gtest/gtest.h>

#include <algorithm>

#include "shared/vxcc/render/frame/FrameSetupGeometry.h"

namespace {

VXViewState viewOf(float density, float scale, float angle) {
  VXViewState view;
  view.viewportWidth = 400;
  view.viewportHeight = 200;
  view.density = density;
  view.scale = scale;
  view.angle = angle;
  view.centerX = 1000.0;
  view.centerY = 2000.0;
  return view;
}

void expectPoint(const vec2<float>& point, float x, float y) {
  EXPECT_NEAR(point.x, x, 0.05f);
  EXPECT_NEAR(point.y, y, 0.05f);
}

TEST(FrameSetupGeometryTest, AFlatQuadrilateralIsTheTurnedScreenRectangle) {
  // 400 × 200 units about (1000, 2000): the far pair lies on the low y side.
  const ViewQuadrilateral flat = viewQuadrilateral(viewOf(1.0f, 1.0f, 0.0f), false);
  expectPoint(flat[0], 800.0f, 1900.0f);
  expectPoint(flat[1], 1200.0f, 1900.0f);
  expectPoint(flat[2], 1200.0f, 2100.0f);
  expectPoint(flat[3], 800.0f, 2100.0f);
  // A quarter turn stands the rectangle upright.
  const ViewQuadrilateral turned = viewQuadrilateral(viewOf(1.0f, 1.0f, 90.0f), false);
  for (const vec2<float>& point : turned) {
    EXPECT_NEAR(std::abs(point.x - 1000.0f), 100.0f, 0.05f);
    EXPECT_NEAR(std::abs(point.y - 2000.0f), 200.0f, 0.05f);
  }
}

TEST(FrameSetupGeometryTest, ATiltedQuadrilateralReachesAheadAndWidens) {
  // Density 2 at scale 0.5 covers the same ground as density 1 at scale 1, unshrunk: the far
  // pair 2.7 diagonals ahead spread by 1.2, the near pair 0.17 behind spread by 2.
  const ViewQuadrilateral dense = viewQuadrilateral(viewOf(2.0f, 0.5f, 0.0f), true);
  expectPoint(dense[0], 1000.0f - 1296.0f, 1460.0f);
  expectPoint(dense[1], 1000.0f + 1296.0f, 1460.0f);
  expectPoint(dense[2], 1000.0f + 136.0f, 2034.0f);
  expectPoint(dense[3], 1000.0f - 136.0f, 2034.0f);
  // Exactly density 1 sees 0.8 of that.
  const ViewQuadrilateral single = viewQuadrilateral(viewOf(1.0f, 1.0f, 0.0f), true);
  expectPoint(single[0], 1000.0f - 1036.8f, 1568.0f);
  expectPoint(single[1], 1000.0f + 1036.8f, 1568.0f);
  expectPoint(single[2], 1000.0f + 108.8f, 2027.2f);
  expectPoint(single[3], 1000.0f - 108.8f, 2027.2f);
}

TEST(FrameSetupGeometryTest, ViewCornersAreTheFlatRectangleOrReachFarAheadWhenTilted) {
  // Flat: the quadrilateral's corners about the centre, whatever the bearing.
  for (const float angle : {0.0f, 30.0f, 90.0f}) {
    const VXViewState view = viewOf(1.0f, 1.0f, angle);
    const auto corners = computeViewCorners(view, false);
    const ViewQuadrilateral quad = viewQuadrilateral(view, false);
    for (std::size_t i = 0; i < corners.size(); ++i) {
      EXPECT_NEAR(corners[i].x, quad[i].x - 1000.0f, 0.05) << angle << " " << i;
      EXPECT_NEAR(corners[i].y, quad[i].y - 2000.0f, 0.05) << angle << " " << i;
    }
  }
  // Tilted: 2.7 half diagonals ahead and half of one behind, with no shrink or spread.
  const auto tilted = computeViewCorners(viewOf(1.0f, 1.0f, 0.0f), true);
  EXPECT_NEAR(tilted[0].x, -540.0, 0.05);
  EXPECT_NEAR(tilted[0].y, -270.0, 0.05);
  EXPECT_NEAR(tilted[1].x, 540.0, 0.05);
  EXPECT_NEAR(tilted[1].y, -270.0, 0.05);
  EXPECT_NEAR(tilted[2].x, 100.0, 0.05);
  EXPECT_NEAR(tilted[2].y, 50.0, 0.05);
  EXPECT_NEAR(tilted[3].x, -100.0, 0.05);
  EXPECT_NEAR(tilted[3].y, 50.0, 0.05);
}

TEST(FrameSetupGeometryTest, TheLabelStepIsATwentiethOfTheAreaTurnedByTheBearing) {
  MercatorBox area;
  area.minX = 0;
  area.maxX = 999;
  area.minY = 5000;
  area.maxY = 6999;
  const vec2<float> upright = labelStepVector(area, 0.0f);
  EXPECT_NEAR(upright.x, 0.0f, 1e-4f);
  EXPECT_NEAR(upright.y, 100.0f, 1e-4f);
  const vec2<float> turned = labelStepVector(area, 90.0f);
  EXPECT_NEAR(turned.x, -100.0f, 1e-3f);
  EXPECT_NEAR(turned.y, 0.0f, 1e-3f);
  // Whole units: 2,019 high still steps by 100.
  area.maxY = 7018;
  EXPECT_NEAR(labelStepVector(area, 0.0f).y, 100.0f, 1e-4f);
}

TEST(FrameSetupGeometryTest, ShadingFadesFromZoom13ToNothingAt16AndNeverBelow) {
  const struct {
    float zoom;
    bool terrain;
    bool view3D;
    float strength;
    bool visible;
  } cases[] = {
      {10.0f, true, false, 6.4f, true},     {13.0f, true, false, 6.4f, true},
      {15.9f, true, false, 0.21333f, true}, {15.96f, true, false, 0.08533f, false},
      {13.0f, true, true, 6.4f, false},     {13.0f, false, false, 6.4f, false},
      {16.0f, true, false, 0.0f, false},    {17.0f, true, false, 0.0f, false},
      {19.0f, true, true, 0.0f, false},
  };
  for (const auto& c : cases) {
    const TerrainShading shading = terrainShading(c.zoom, c.terrain, c.view3D);
    EXPECT_NEAR(shading.strength, c.strength, 1e-4f) << c.zoom;
    EXPECT_GE(shading.strength, 0.0f) << c.zoom;
    EXPECT_EQ(shading.visible, c.visible) << c.zoom << " " << c.terrain << " " << c.view3D;
  }
}

}  // namespace
