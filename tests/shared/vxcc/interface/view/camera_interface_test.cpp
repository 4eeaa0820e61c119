// The camera and coordinate functions of the map view without GL: conversions, zoom and
// its limits, bearings, boxes, the free camera and 3D. Each test starts the one engine of
// its process; ctest runs each in its own.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "shared/vxcc/base/callbacks/VXRedrawFlags.h"
#include "shared/vxcc/base/projection/Mercator.h"
#include "shared/vxcc/interface/engine/VXEngineLifecycle.h"
#include "shared/vxcc/interface/view/VXAnimationInterface.h"
#include "shared/vxcc/interface/view/VXCameraInterface.h"
#include "shared/vxcc/interface/view/VXCoordinateInterface.h"
#include "shared/vxcc/interface/view/VXRenderLoopInterface.h"
#include "shared/vxcc/positioning/MapMatcher.h"
#include "shared/vxcc/positioning/smoothing/AnimationThread.h"
#include "shared/vxcc/render/MapRenderer.h"
#include "shared/vxcc/render/terrain/TerrainRenderer.h"
#include "shared/vxcc/state/VXEngineState.h"
#include "shared/vxcc/view/VXViewState.h"
#include "tests/shared/vxcc/base/ScratchFolder.h"
#include "tests/shared/vxcc/interface/ScratchEngineTest.h"

namespace {

// NaN and infinity are fed to the setters below, which are expected to clamp, wrap or refuse them
// so that no NaN reaches the view state.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// Fixture for the camera tests: the engine is not running until a test calls start(), so tests
// that skip it see the calls answered before the engine runs.
class CameraInterfaceTest : public ScratchEngineTest {
 protected:
  // screenScale is set here so that it is already in the parameters when a test calls start();
  // BoundingBoxes relies on the resulting density of 2.
  void SetUp() override {
    ScratchEngineTest::SetUp();
    parameters.screenScale = 2.0f;
  }

  // After a fatal failure in the base start() the view state may not exist, and view() would
  // dereference it, so the viewport is only set on success.
  void start() {
    ScratchEngineTest::start();
    if (HasFatalFailure()) {
      return;
    }
    // A fixed 640 x 960 viewport makes the pixel and scale numbers in the tests reproducible, for
    // example 320 x 480 points at density 2.
    view().viewportWidth = 640;
    view().viewportHeight = 960;
  }
  static VXViewState& view() { return *VXEngineState::instance().viewState; }
  static VXRedrawFlags& redraw() { return VXRedrawFlags::instance(); }
  // The frame timer takes requests while no frame is drawn: held quiet, it keeps them.
  static void clearRedraw() {
    VXEngineState::instance().renderer->frameTimer().setFrameInProgress(true);
    redraw().needsRedraw.store(false);
    redraw().changeFlags.store(0);
  }
};

// Before start() every conversion answers zero or false and leaves the output arguments untouched;
// longitude keeps its -1.
TEST_F(CameraInterfaceTest, ConversionsAnswerZeroBeforeTheEngineRuns) {
  EXPECT_EQ(VX_ScaleToZoom(1.0f), 0.0f);
  EXPECT_EQ(VX_MercatorToMeters(0.0f), 0.0f);
  EXPECT_EQ(VX_GetZoom(), 0.0f);
  EXPECT_FALSE(VX_SetFrameRate(60.0f));
  double longitude = -1.0;
  double latitude = -2.0;
  EXPECT_FALSE(VX_ScreenToGPS(10.0, 10.0, &longitude, &latitude));
  EXPECT_EQ(longitude, -1.0);
  EXPECT_FALSE(VX_SetView3D(1));
}

// Zoom 17 is scale 1. The metres per Mercator unit at latitude 60 are half those at the equator
// because cos 60 is 0.5.
TEST_F(CameraInterfaceTest, ScalesZoomsAndMetres) {
  start();
  EXPECT_FLOAT_EQ(VX_ZoomToScale(17.0f), 1.0f);
  EXPECT_FLOAT_EQ(VX_ScaleToZoom(1.0f), 17.0f);
  const float metres = VX_MercatorToMeters(0.0f);
  EXPECT_NEAR(metres, 40040000.0 / 33554432.0, 1e-6);
  EXPECT_NEAR(VX_MercatorToMeters(60.0f), metres / 2.0f, 1e-6);
}

// A 640 x 1136 viewport at density 2 is 320 x 568 points. The centre therefore maps to half of
// that, (160, 284), so screen coordinates here are in points.
TEST_F(CameraInterfaceTest, MercatorToScreenPutsTheCentreInTheMiddle) {
  start();
  view().viewportWidth = 640;
  view().viewportHeight = 1136;
  view().density = 2.0f;
  view().centerX = 1000.0;
  view().centerY = 2000.0;
  view().setScale(1.0f);
  double x = 0.0;
  double y = 0.0;
  VX_MercatorToScreen(1000.0, 2000.0, &x, &y);
  EXPECT_DOUBLE_EQ(x, 160.0);
  EXPECT_DOUBLE_EQ(y, 284.0);
  // And back through the flat projection.
  double longitude = 0.0;
  double latitude = 0.0;
  ASSERT_TRUE(VX_ScreenToGPS(160.0, 284.0, &longitude, &latitude));
  const vec2<double> mercator = gpsToMercator(longitude, latitude);
  EXPECT_NEAR(mercator.x, 1000.0, 1.0);
  EXPECT_NEAR(mercator.y, 2000.0, 1.0);
}

// Zero, negative and NaN rates are refused. A rate of 60 gives a 16 ms period: 1000 / 60 is 16.67,
// and the count shows 16.
TEST_F(CameraInterfaceTest, FrameRate) {
  start();
  EXPECT_FALSE(VX_SetFrameRate(0.0f));
  EXPECT_FALSE(VX_SetFrameRate(-5.0f));
  EXPECT_FALSE(VX_SetFrameRate(kNaN));
  EXPECT_TRUE(VX_SetFrameRate(60.0f));
  EXPECT_EQ(VXEngineState::instance().renderer->frameTimer().period().count(), 16);
}

// Four decimals are kept by truncation, so 15.123456 becomes 15.1234, not a rounded value.
// Everything is then clamped to [1, 18.999], and NaN goes to the minimum. The scale follows as
// 2^(zoom - 17), for example 2^(1 - 17) for the clamped cases.
TEST_F(CameraInterfaceTest, ZoomIsTruncatedAndClampedAndNeverNaN) {
  start();
  const struct {
    float given;
    float stored;
  } cases[] = {{15.123456f, 15.1234f}, {-3.5f, 1.0f},    {kNaN, 1.0f},  {kInf, 18.999f},
               {-kInf, 1.0f},          {1e30f, 18.999f}, {-1e30f, 1.0f}};
  for (const auto& c : cases) {
    VX_SetZoom(c.given, 0, 0);
    EXPECT_FLOAT_EQ(VX_GetZoom(), c.stored) << c.given;
    EXPECT_FLOAT_EQ(VX_GetScale(), std::exp2(c.stored - 17.0f)) << c.given;
  }
}

// Limits outside [1, 18.999] are clamped to that range. The inverted pair (12, 10) and a NaN
// minimum leave the stored limits at their previous values. Narrowing the limits to (5, 10) pulls
// the current zoom of 16 down to 10.
TEST_F(CameraInterfaceTest, ZoomLimits) {
  start();
  VX_SetZoom(16.0f, 0, 0);
  VX_SetZoomLimits(0.5f, 20.0f);
  EXPECT_FLOAT_EQ(view().minZoom, 1.0f);
  EXPECT_FLOAT_EQ(view().maxZoom, 18.999f);
  VX_SetZoomLimits(12.0f, 10.0f);
  EXPECT_FLOAT_EQ(view().minZoom, 1.0f);
  VX_SetZoomLimits(kNaN, 10.0f);
  EXPECT_FLOAT_EQ(view().maxZoom, 18.999f);
  VX_SetZoomLimits(5.0f, 10.0f);
  EXPECT_FLOAT_EQ(VX_GetZoom(), 10.0f);
}

// VX_ZoomOut changes the zoom without raising needsRedraw; only VX_SetZoom does. A step of 0, or
// one of 20 that would go below the minimum, leaves the zoom at 13 rather than clamping it.
TEST_F(CameraInterfaceTest, OnlyASetZoomAsksForAViewChange) {
  start();
  VX_SetZoom(14.0f, 0, 0);
  clearRedraw();
  VX_ZoomOut(1.0f, 0, 0);
  EXPECT_FLOAT_EQ(VX_GetZoom(), 13.0f);
  EXPECT_FALSE(redraw().needsRedraw.load());
  VX_ZoomOut(0.0f, 0, 0);
  VX_ZoomOut(20.0f, 0, 0);
  EXPECT_FLOAT_EQ(VX_GetZoom(), 13.0f);
  VX_SetZoom(15.0f, 0, 0);
  EXPECT_TRUE(redraw().needsRedraw.load());
  EXPECT_EQ(redraw().changeFlags.load() & VXRedrawFlags::kStateChanged, 1);
  // Animated calls hand the zoom to the view smoother, whose thread moves it.
  VX_SetZoom(10.0f, 1, 300);
  // The view smoother holds the animated target, so the zoom itself has not moved yet.
  EXPECT_TRUE(mapViewAnimationRecord()->smoother.isChannelAnimating(2));
}

// At both angles, the Mercator point under screen position (100, 120) must stay within one unit
// after the zoom. screenToMercator returns 1 when it finds a point.
TEST_F(CameraInterfaceTest, ZoomInAtKeepsThePointUnderTheFinger) {
  start();
  MapMatcher& matcher = *VXEngineState::instance().matcher;
  for (const float angle : {0.0f, 30.0f}) {
    VX_SetAngle(angle, 0, 0);
    VX_SetZoom(14.0f, 0, 0);
    matcher.setCcpFollowing(true);
    double before[2];
    ASSERT_EQ(view().screenToMercator(100.0, 120.0, 0, before[0], before[1]), 1);
    VX_ZoomInAt(100.0, 120.0, 1.5f, 0, 0);
    EXPECT_FLOAT_EQ(VX_GetZoom(), 15.5f);
    double after[2];
    ASSERT_EQ(view().screenToMercator(100.0, 120.0, 0, after[0], after[1]), 1);
    EXPECT_NEAR(after[0], before[0], 1.0) << angle;
    EXPECT_NEAR(after[1], before[1], 1.0) << angle;
    // A zoom by hand ends the following of the position.
    EXPECT_FALSE(matcher.ccpFollowing());
  }
  // A step of 5 from 15.5 would reach 20.5, above 18.999, so it is refused as a whole. The zoom
  // stays, and the following is not ended.
  matcher.setCcpFollowing(true);
  VX_ZoomInAt(100.0, 120.0, 5.0f, 0, 0);
  EXPECT_FLOAT_EQ(VX_GetZoom(), 15.5f);
  EXPECT_TRUE(matcher.ccpFollowing());
  // A successful VX_ZoomOut ends the following as well, not only VX_ZoomInAt.
  VX_ZoomOut(1.0f, 0, 0);
  EXPECT_FLOAT_EQ(VX_GetZoom(), 14.5f);
  EXPECT_FALSE(matcher.ccpFollowing());
  // An animated zoom goes to the smoother, and the following ends as well.
  matcher.setCcpFollowing(true);
  VX_ZoomInAt(100.0, 120.0, 1.0f, 1, 300);
  EXPECT_TRUE(mapViewAnimationRecord()->smoother.isChannelAnimating(2));
  EXPECT_FALSE(matcher.ccpFollowing());
}

// Angles wrap into [0, 360): -30 becomes 330 and 725 becomes 5. NaN, infinity and 1e30 all end up
// at 0. angleSin is kept in step, using the degree-to-radian factor.
TEST_F(CameraInterfaceTest, AnglesWrapAndNeverBecomeNaN) {
  start();
  const struct {
    float given;
    float stored;
  } cases[] = {{-30.0f, 330.0f}, {725.0f, 5.0f}, {360.0f, 0.0f},
               {kNaN, 0.0f},     {kInf, 0.0f},   {1e30f, 0.0f}};
  for (const auto& c : cases) {
    VX_SetAngle(c.given, 0, 0);
    EXPECT_NEAR(VX_GetAngle(), c.stored, 1e-3) << c.given;
    EXPECT_GE(VX_GetAngle(), 0.0f);
    EXPECT_LT(VX_GetAngle(), 360.0f);
    EXPECT_NEAR(view().angleSin, std::sin(VX_GetAngle() * 0.0174532924f), 1e-6);
  }
}

// At zoom 1 from centre (100, 100), a drag of 10 to the right would take centerX below 0. Instead
// it wraps into the upper half of the world.
TEST_F(CameraInterfaceTest, PanWrapsRoundTheWorldAndStopsAtThePoles) {
  start();
  VX_SetZoom(1.0f, 0, 0);
  view().centerX = 100.0;
  view().centerY = 100.0;
  // Dragging right moves the centre west past the date line.
  VX_Transform(10, 0, 1.0f, 0.0f);
  EXPECT_GT(view().centerX, kMercatorWorldSize / 2);
  EXPECT_LT(view().centerX, kMercatorWorldSize);
  // Vertical pans do not wrap: they clamp centerY at 0 and at kMercatorWorldSize.
  VX_Transform(0, 100000, 1.0f, 0.0f);
  EXPECT_EQ(view().centerY, 0.0);
  VX_Transform(0, -10000000, 1.0f, 0.0f);
  EXPECT_EQ(view().centerY, kMercatorWorldSize);
  VX_Transform(0, 0, kNaN, kNaN);
  EXPECT_FALSE(std::isnan(view().zoom));
  EXPECT_FALSE(std::isnan(view().angle));
}

// A box of zero width is only centred: (1000, 2000)-(1000, 4000) puts the centre at (1000, 3000)
// and keeps zoom 12.
TEST_F(CameraInterfaceTest, BoundingBoxes) {
  start();
  VX_SetZoom(12.0f, 0, 0);
  // Equal x corners: the centre moves, the zoom stays.
  VX_SetBoundingBox(1000.0, 2000.0, 1000.0, 4000.0, 0.0f, 0, 0);
  EXPECT_DOUBLE_EQ(view().centerX, 1000.0);
  EXPECT_DOUBLE_EQ(view().centerY, 3000.0);
  EXPECT_FLOAT_EQ(VX_GetZoom(), 12.0f);
  // 640 x 960 pixels at density 2 show 320 x 480 points: a 3200-unit-wide box is scale 0.1.
  VX_SetBoundingBox(0.0, 0.0, 3200.0, 3200.0, 0.0f, 0, 0);
  EXPECT_NEAR(VX_GetScale(), 0.1f, 1e-3);
  // Padding larger than half the viewport leaves the scale and still centres.
  const float zoom = VX_GetZoom();
  // Paddings of 400 and 600 exceed the half viewports of 320 and 480. The zoom is kept, and the
  // centre still goes to the box middle, 11000.
  VX_SetBoundingBox(10000.0, 10000.0, 12000.0, 12000.0, 0.0f, 400, 600);
  EXPECT_FLOAT_EQ(VX_GetZoom(), zoom);
  EXPECT_DOUBLE_EQ(view().centerX, 11000.0);
  VX_SetBoundingBox(std::nan(""), 0.0, 1e30, 100.0, 0.0f, 0, 0);
  EXPECT_FALSE(std::isnan(view().zoom));
  EXPECT_FALSE(std::isnan(view().centerX));
}

// 30 and 300 are accepted as distances, while 25, 300.5 and NaN are refused. NaN centre positions
// and NaN or 91-degree rotation angles are refused too.
TEST_F(CameraInterfaceTest, FreeCameraRangesAndTheirRedraw) {
  start();
  EXPECT_FALSE(VX_FreeCameraSetDistance(25.0f));
  EXPECT_FALSE(VX_FreeCameraSetDistance(300.5f));
  EXPECT_FALSE(VX_FreeCameraSetDistance(kNaN));
  EXPECT_FALSE(VX_FreeCameraSetCenterPosition(kNaN));
  EXPECT_FALSE(VX_FreeCameraSetRotationAngle(kNaN));
  EXPECT_FALSE(VX_FreeCameraSetRotationAngle(91.0f));
  clearRedraw();
  // Outside the 3D view the distance is accepted without asking for a frame. After VX_SetView3D
  // the same call raises needsRedraw and lands in camera[0].
  EXPECT_TRUE(VX_FreeCameraSetDistance(30.0f));
  EXPECT_FALSE(redraw().needsRedraw.load());
  ASSERT_TRUE(VX_SetView3D(1));
  EXPECT_TRUE(VX_GetView3D());
  EXPECT_TRUE(VX_FreeCameraSetDistance(300.0f));
  EXPECT_TRUE(redraw().needsRedraw.load());
  EXPECT_FLOAT_EQ(view().camera[0].distance, 300.0f);
}

// A wider-than-tall viewport gives orientation 1, and the other case gives 0. Zero, negative and
// very large sizes are stored as given, as the width check shows.
TEST_F(CameraInterfaceTest, ViewportChoosesTheOrientationAndIgnoresNothingNew) {
  start();
  VX_SetViewport(0, 0, 1136, 640);
  EXPECT_EQ(view().orientation, 1);
  VX_SetViewport(0, 0, 640, 1136);
  EXPECT_EQ(view().orientation, 0);
  for (const auto& size : {std::pair{0, 480}, std::pair{-5, -5}, std::pair{100000, 100000}}) {
    VX_SetViewport(0, 0, size.first, size.second);
    EXPECT_EQ(view().viewportWidth, size.first);
  }
}

// Each viewport size gives its own speed thresholds, and in every case shown maxSpeed is 40 times
// minSpeed. The record is fetched again after each viewport change.
TEST_F(CameraInterfaceTest, FlingThresholdsFollowTheViewport) {
  start();
  const struct {
    int width;
    int height;
    float minSpeed;
    float maxSpeed;
  } cases[] = {{640, 384, 2.0f, 80.0f}, {640, 960, 3.0f, 120.0f}, {320, 480, 1.25f, 50.0f}};
  for (const auto& c : cases) {
    VX_SetViewport(0, 0, c.width, c.height);
    AnimationThread* record = mapViewAnimationRecord();
    ASSERT_NE(record, nullptr);
    EXPECT_FLOAT_EQ(record->touch.position().minSpeed, c.minSpeed) << c.width << "x" << c.height;
    EXPECT_FLOAT_EQ(record->touch.position().maxSpeed, c.maxSpeed) << c.width << "x" << c.height;
  }
  // A touch phase past the three known ones is ignored.
  VX_NotifyPositionTouch(10, 10, 7);
  VX_NotifyTargetTouch(2, 1.0f, 7);
  EXPECT_EQ(mapViewAnimationRecord()->touch.position().count, 0);
}

// Before any position fix the centre stays where it was. Once a fix is set, the centre moves to
// that fix's Mercator point and the given zoom of 15 is applied.
TEST_F(CameraInterfaceTest, CentreOnPositionBeforeAnyFixKeepsTheView) {
  start();
  view().centerX = 1234.0;
  view().centerY = 5678.0;
  VX_CenterOnPosition(15.0f, 0, 0);
  EXPECT_DOUBLE_EQ(view().centerX, 1234.0);
  VXEngineState::instance().renderer->setCCPPositionGPS(7.42, 43.73, 5.0f, 0);
  VX_CenterOnPosition(15.0f, 0, 0);
  const vec2<double> position = gpsToMercator(7.42, 43.73);
  EXPECT_DOUBLE_EQ(view().centerX, position.x);
  EXPECT_FLOAT_EQ(VX_GetZoom(), 15.0f);
}

// A NaN longitude is refused as a whole, so the earlier position survives within 1e-6.
TEST_F(CameraInterfaceTest, ViewPositionRoundTripsAndRefusesNaN) {
  start();
  VX_SetViewPosition(7.4246, 43.7384, 0, 0);
  VX_SetViewPosition(std::nan(""), 43.0, 0, 0);
  double longitude = 0.0;
  double latitude = 0.0;
  VX_GetViewPositionGPS(&longitude, &latitude);
  EXPECT_NEAR(longitude, 7.4246, 1e-6);
  EXPECT_NEAR(latitude, 43.7384, 1e-6);
}

// With no map data in the scratch folder the call returns 0.
TEST_F(CameraInterfaceTest, AHeightWithoutMapDataIsSeaLevel) {
  start();
  int elevation = 0;
  int key = 0;
  EXPECT_EQ(VX_GetElevationAtPosition(VXCoordinate{43.7, 7.4}, 1, &elevation, &key), 0);
}

// Terrain.
TEST_F(CameraInterfaceTest, TheTerrainSwitchNeedsARendererButNoGLSetUp) {
  // Before start() the terrain switch has no renderer and answers false. After it, switching
  // terrain on also asks for a frame.
  EXPECT_FALSE(VX_SetViewTerrain(1));
  start();
  ASSERT_NE(VXEngineState::instance().renderer->terrainRenderer(), nullptr);
  clearRedraw();
  EXPECT_TRUE(VX_SetViewTerrain(1));
  EXPECT_TRUE(VXEngineState::instance().renderer->terrainRenderer()->viewTerrain());
  EXPECT_TRUE(redraw().needsRedraw.load());
  EXPECT_TRUE(VX_SetViewTerrain(0));
  EXPECT_FALSE(VXEngineState::instance().renderer->terrainRenderer()->viewTerrain());
}

}  // namespace
