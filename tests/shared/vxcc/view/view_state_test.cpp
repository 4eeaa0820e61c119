/*
 * Checks VXViewState: its default fields, the flat and tilted conversions between screen points
 * and Mercator coordinates, and their round trips through mercatorToScreen and mercatorToWindow.
 * It also covers the frustum planes by viewport height and fitting the route box. Views are built
 * by setting the centre, zoom and scale fields directly, or through applyZoom and setAngle.
 * Conversions are compared with tolerances that match the precision involved. As the fit test
 * asserts, scale is 2^(zoom - 17), so zoom 10 gives 1/128 and zoom 17 gives 1.
 */
#include "shared/vxcc/view/VXViewState.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>

namespace {

// Pins the default field values; each visible area starts with its minimum above its maximum,
// which the loop checks through minX and maxY.
TEST(ViewStateTest, DefaultsAreThePortraitPhoneView) {
  const VXViewState view;
  EXPECT_EQ(view.viewportWidth, 320);
  EXPECT_EQ(view.viewportHeight, 480);
  EXPECT_EQ(view.minZoom, 1.0f);
  EXPECT_EQ(view.maxZoom, 18.999f);
  EXPECT_EQ(view.zoom, 0.0f);
  EXPECT_EQ(view.scale, 1.0f);
  EXPECT_EQ(view.density, 1.0f);
  EXPECT_EQ(view.angleCos, 1.0f);
  for (const MercatorBox& box : view.visibleAreas) {
    EXPECT_EQ(box.minX, INT32_MAX);
    EXPECT_EQ(box.maxY, INT32_MIN);
  }
  EXPECT_EQ(view.camera[0].tilt, 11.0f);
  EXPECT_EQ(view.camera[1].tilt, 16.0f);
  EXPECT_EQ(view.camera[1].farPlaneWithTerrain, 1500.0f);
}

// A view at zoom 10 centred on a Mercator point.
VXViewState zoomedView() {
  // Scale is set by hand to 2^-7 = 1/128, which is what 2^(zoom - 17) gives at zoom 10, so this
  // view matches one reached through applyZoom.
  VXViewState view;
  view.centerX = 18024748.0;
  view.centerY = 11004862.0;
  view.zoom = 10.0f;
  view.scale = std::ldexp(1.0f, -7);
  return view;
}

TEST(ViewStateTest, FlatConversionInvertsTheScreenPlacement) {
  const VXViewState view = zoomedView();
  double x = 0.0;
  double y = 0.0;
  // With the default 320 by 480 viewport, (160, 240) is its middle, so the flat conversion lands
  // on about the centre; these tests treat a result of 1 as an answer and 0 as none.
  ASSERT_EQ(view.screenToMercator(160, 240, 0, x, y), 1);
  EXPECT_NEAR(x, view.centerX, 2.0);
  EXPECT_NEAR(y, view.centerY, 2.0);
  // Right and down on the screen are +x and +y in Mercator, 1 / scale units per point.
  ASSERT_EQ(view.screenToMercator(260, 340, 0, x, y), 1);
  // At scale 1/128, 100 points right and down come to 12800 Mercator units on each axis, which
  // makes the 4-unit tolerance small beside it.
  EXPECT_NEAR(x - view.centerX, 100.0 / view.scale, 4.0);
  EXPECT_NEAR(y - view.centerY, 100.0 / view.scale, 4.0);
}

// Past 2^24 single precision holds only even Mercator units; at street zoom one unit is
// several points on the screen, so the conversion must keep the centre in double precision.
TEST(ViewStateTest, ScreenPointsConvertExactlyFarOutInTheWorldAtStreetZoom) {
  // A 640 by 960 viewport at density 2; the checks below expect screen point (160, 240) to still
  // give the centre.
  VXViewState view;
  view.viewportWidth = 640;
  view.viewportHeight = 960;
  view.density = 2.0f;
  view.centerX = 17469123.25;
  view.centerY = 16777217.5;
  view.applyZoom(18.9f);
  // Every check runs unrotated and again at 30 degrees, and SCOPED_TRACE prints the angle on
  // failure.
  for (const float angle : {0.0f, 30.0f}) {
    SCOPED_TRACE(angle);
    view.setAngle(angle);
    double x = 0.0;
    double y = 0.0;
    ASSERT_EQ(view.screenToMercator(160, 240, 0, x, y), 1);
    EXPECT_NEAR(x, view.centerX, 0.01);
    EXPECT_NEAR(y, view.centerY, 0.01);
    // Flat round trip: a point taken to Mercator and back must land within a hundredth of a point.
    ASSERT_EQ(view.screenToMercator(100, 150, 0, x, y), 1);
    double screenX = 0.0;
    double screenY = 0.0;
    view.mercatorToScreen(x, y, screenX, screenY);
    EXPECT_NEAR(screenX, 100, 0.01);
    EXPECT_NEAR(screenY, 150, 0.01);
    // Tilted round trip: the 3D conversion and mercatorToWindow(true, ...) must agree within 0.05
    // points.
    ASSERT_EQ(view.screenToMercator(100, 400, 1, x, y), 1);
    ASSERT_EQ(view.mercatorToWindow(true, x, y, screenX, screenY), 1);
    EXPECT_NEAR(screenX, 100, 0.05);
    EXPECT_NEAR(screenY, 400, 0.05);
  }
}

TEST(ViewStateTest, TiltedConversionMeetsTheGroundBelowTheHorizon) {
  const VXViewState view = zoomedView();
  double nearX = 0.0;
  double nearY = 0.0;
  double farX = 0.0;
  double farY = 0.0;
  // Both points lie on the middle column: y 400 is well below the centre row 240, and y 300 is
  // nearer to it. Both must meet the ground and return 1.
  ASSERT_EQ(view.screenToMercator(160, 400, 1, nearX, nearY), 1);
  ASSERT_EQ(view.screenToMercator(160, 300, 1, farX, farY), 1);
  EXPECT_TRUE(std::isfinite(nearX) && std::isfinite(farY));
  EXPECT_NEAR(nearX, view.centerX, 50.0);
  // Higher on the screen lies further north, i.e. smaller y.
  EXPECT_LT(farY, nearY);
}

// A zero-sized viewport makes both the flat and the tilted conversion return 0 and leave x and y
// as they were; the sentinels -7 and -9 show this.
TEST(ViewStateTest, ZeroViewportAnswersZeroAndKeepsOutputs) {
  VXViewState view = zoomedView();
  view.viewportWidth = 0;
  view.viewportHeight = 0;
  for (int is3D : {0, 1}) {
    double x = -7.0;
    double y = -9.0;
    EXPECT_EQ(view.screenToMercator(10, 10, is3D, x, y), 0);
    EXPECT_EQ(x, -7.0);
    EXPECT_EQ(y, -9.0);
  }
}

}  // namespace

// Below 920 the planes use the viewport's own height, from 920 to 1136 they all use 920, and 1137
// uses its own. k is that height over 480, so height 1000 gives near 20 * 920 / 480 and far 7500 *
// 920 / 480.
TEST(ViewStateTest, FrustumPlanesUseOneHeightFrom920To1136Pixels) {
  const struct {
    int height;
    float k;
  } cases[] = {
      {480, 1.0f}, {920, 920.0f / 480.0f}, {1000, 920.0f / 480.0f}, {1137, 1137.0f / 480.0f}};
  // frustumBottom instead scales with the real height: for example, 1000 gives 1000 * 0.3 * 0.25 =
  // 75.
  for (const auto& c : cases) {
    VXViewState view;
    view.viewportWidth = 640;
    view.viewportHeight = c.height;
    view.updateFrustum(false);
    const CameraParameters& camera = view.currentCamera();
    EXPECT_FLOAT_EQ(camera.frustumNear, c.k * 20.0f) << c.height;
    EXPECT_FLOAT_EQ(camera.frustumFar, c.k * 7500.0f) << c.height;
    // The eye distance follows the real height.
    EXPECT_FLOAT_EQ(camera.frustumBottom, static_cast<float>(c.height) * 0.3f * 0.25f);
  }
}

// Round trip at zoom 16, tilted 30 degrees: a window point goes through screenToMercator and comes
// back through mercatorToWindow.
TEST(ViewStateTest, TiltedWindowPointsInvertTheTiltedConversion) {
  VXViewState view;
  view.viewportWidth = 640;
  view.viewportHeight = 960;
  view.density = 2.0f;
  view.centerX = 18024748.0;
  view.centerY = 11004862.0;
  view.applyZoom(16.0f);
  view.setAngle(30.0f);
  double x = 0.0;
  double y = 0.0;
  ASSERT_EQ(view.screenToMercator(100.0, 200.0, 1, x, y), 1);
  double screenX = 0.0;
  double screenY = 0.0;
  ASSERT_EQ(view.mercatorToWindow(true, x, y, screenX, screenY), 1);
  // Single-precision matrices: within a point.
  EXPECT_NEAR(screenX, 100.0, 1.0);
  EXPECT_NEAR(screenY, 200.0, 1.0);
}

// Each case sets a route box on a 512 by 512 view at zoom 17 centred on (7, 9), then checks
// centre, zoom and scale after fitBoundingBox. A 100-point left inset leaves 412 of 512 points,
// giving 17 + log2(412 / 512) = 16.6865. fitX 2 halves the room, giving 16. The world box, 2^25
// wide, would need zoom 17 + 9 - 25 = 1, so it stops at 4, or at minZoom 6 when that is higher.
TEST(ViewStateTest, RouteBoxFitCentresBetweenInsetsAndZoomsNoFurtherOutThanZoomFour) {
  // A 512-pixel square viewport: a box 512 units wide fits at scale 1 (zoom 17).
  const MercatorBox box{1000, 2000, 1511, 2255};
  const struct {
    const char* name;
    MercatorBox box;
    bool enabled;
    float minZoom;
    int top, bottom, left, right;
    float fitX;
    double centerX, centerY;
    float zoom;
  } cases[] = {
      {"fits", box, true, 1.0f, 0, 0, 0, 0, 1.0f, 1255.0, 2127.0, 17.0f},
      // Opposite insets move the centre by their difference; both shrink the room.
      {"insets", box, true, 1.0f, 0, 0, 100, 0, 1.0f, 1155.0, 2127.0, 16.6865f},
      {"twice as wide", box, true, 1.0f, 0, 0, 0, 0, 2.0f, 1255.0, 2127.0, 16.0f},
      {"world", MercatorBox{0, 0, 1 << 25, 1 << 25}, true, 1.0f, 0, 0, 0, 0, 1.0f, 16777216.0,
       16777216.0, 4.0f},
      {"world above the limit", MercatorBox{0, 0, 1 << 25, 1 << 25}, true, 6.0f, 0, 0, 0, 0, 1.0f,
       16777216.0, 16777216.0, 6.0f},
      // Insets wider than the viewport leave no room: the widest view the fit allows.
      {"no room", box, true, 1.0f, 300, 300, 0, 0, 1.0f, 1255.0, 2127.0, 4.0f},
      {"disabled", box, false, 1.0f, 0, 0, 0, 0, 1.0f, 7.0, 9.0, 12.0f},
      {"empty", MercatorBox{}, true, 1.0f, 0, 0, 0, 0, 1.0f, 7.0, 9.0, 12.0f},
  };
  for (const auto& c : cases) {
    VXViewState view;
    view.viewportWidth = 512;
    view.viewportHeight = 512;
    view.centerX = 7.0;
    view.centerY = 9.0;
    view.minZoom = c.minZoom;
    view.applyZoom(17.0f);
    view.routeBox = c.box;
    view.setFitBoundsEnabled(c.enabled);
    // The disabled and empty cases move to zoom 12 first, so an expected zoom of 12 with centre
    // (7, 9) shows the fit changed nothing.
    if (!c.enabled || c.box.maxX < c.box.minX) {
      view.applyZoom(12.0f);
    }
    view.fitBoundingBox(c.fitX, 1.0f, c.top, c.bottom, c.left, c.right);
    EXPECT_DOUBLE_EQ(view.centerX, c.centerX) << c.name;
    EXPECT_DOUBLE_EQ(view.centerY, c.centerY) << c.name;
    EXPECT_FLOAT_EQ(view.zoom, c.zoom) << c.name;
    // Whatever zoom the fit chose, scale must still be 2^(zoom - 17); for example, zoom 16 gives
    // 0.5.
    EXPECT_FLOAT_EQ(view.scale, std::exp2(view.zoom - 17.0f)) << c.name;
  }
}
