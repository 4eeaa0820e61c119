// The host's shapes, the reachable area and the animation setters through the flat interface,
// without GL. Each test starts the one engine of its process; ctest runs each in its own.

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <vector>

#include "shared/vxcc/base/projection/Mercator.h"
#include "shared/vxcc/interface/engine/VXEngineLifecycle.h"
#include "shared/vxcc/interface/overlays/VXObjectInterface.h"
#include "shared/vxcc/interface/view/VXAnimationInterface.h"
#include "shared/vxcc/interface/view/VXCameraInterface.h"
#include "shared/vxcc/interface/view/VXDisplayInterface.h"
#include "shared/vxcc/positioning/MapMatcher.h"
#include "shared/vxcc/positioning/smoothing/AnimationThread.h"
#include "shared/vxcc/render/MapRenderer.h"
#include "shared/vxcc/router/manager/RouteManager.h"
#include "shared/vxcc/router/manager/RouteManagerFlags.h"
#include "shared/vxcc/state/VXEngineState.h"
#include "tests/shared/vxcc/base/ScratchFolder.h"
#include "tests/shared/vxcc/interface/ScratchEngineTest.h"

namespace {

const float kRed[4] = {1.0f, 0.0f, 0.0f, 1.0f};

VXCoordinate at(double x, double y) {
  const vec2<double> gps = mercatorToGPS(x, y);
  return VXCoordinate{gps.y, gps.x};
}

std::vector<VXCoordinate> square() {
  return {at(1000000, 1000000), at(1000100, 1000000), at(1000100, 1000100), at(1000000, 1000100)};
}

class ObjectInterfaceTest : public ScratchEngineTest {
 protected:
  static MapRenderer& renderer() { return *VXEngineState::instance().renderer; }
  static RouteManager& routes() { return *VXEngineState::instance().routeManager; }
};

TEST_F(ObjectInterfaceTest, ShapesNeedARunningEngineAndMarkTheOverlaysChanged) {
  const VXCoordinate centre = at(1000050, 1000050);
  EXPECT_FALSE(VX_AddObjectPolygon(1, square(), kRed, kRed, 1, 0, 0, 0));
  // Like its siblings, the mask circle is refused before the engine runs.
  EXPECT_FALSE(VX_AddObjectMaskCircle(7, centre, 10.0f, 0, kRed, kRed, 1, 2.0f, 0, 0, 0));
  EXPECT_EQ(VX_GetObjectAtLocation(centre), 0);
  start();
  EXPECT_FALSE(renderer().overlaysChanged());
  EXPECT_TRUE(VX_AddObjectPolygon(1, square(), kRed, nullptr, 0, 0, 0, 0));
  EXPECT_TRUE(renderer().overlaysChanged());
  EXPECT_TRUE(VX_AddObjectMaskCircle(7, centre, 10.0f, 0, kRed, kRed, 1, 2.0f, 0, 0, 0));
  EXPECT_TRUE(VX_AddObjectCircle(8, centre, 10.0f, 0, kRed, kRed, 1, 0, 0, 0));
  EXPECT_TRUE(VX_AddObjectPolyline(9, square(), kRed, 4, nullptr, 0, 0, 0, 1));
  EXPECT_EQ(renderer().drawableObjects().size(), 4u);
  // The polyline runs 50 units away and the mask circle's hole is at the centre.
  EXPECT_EQ(VX_GetObjectAtLocation(centre), 8);
  EXPECT_TRUE(VX_RemoveObject(8));
  EXPECT_EQ(VX_GetObjectAtLocation(centre), 1);
  EXPECT_FALSE(VX_RemoveObject(42));
  VX_RemoveAllObjects();
  EXPECT_EQ(renderer().drawableObjects().size(), 0u);
}

TEST_F(ObjectInterfaceTest, APolylineDrawn40PixelsWideIsHitWithinHalfThat) {
  // Width 20 at screen scale 2 is 40 pixels; zoom 16 at scale 2 is a scale product of 1, so the
  // tolerance is 20 units.
  parameters.screenScale = 2.0f;
  start();
  VX_SetZoom(16.0f, 0, 0);
  ASSERT_EQ(renderer().getScale() * VXEngineState::instance().viewState->density, 1.0f);
  EXPECT_TRUE(VX_AddObjectPolyline(9, {at(1000000, 1000000), at(1002000, 1000000)}, kRed, 20,
                                   nullptr, 0, 0, 0, 1));
  EXPECT_EQ(VX_GetObjectAtLocation(at(1001000.5, 1000019.5)), 9);
  EXPECT_EQ(VX_GetObjectAtLocation(at(1001000.5, 1000021.5)), 0);
}

TEST_F(ObjectInterfaceTest, DriveHullRequestsAreCheckedAndPosted) {
  const double x = 17465123.7;
  const double y = 11816789.2;
  std::vector<float> profile(31, 2.0f);
  EXPECT_FALSE(VX_SetDriveHull(0, 0, 2, 600.0f, &x, &y, {}, false));
  start();
  // The routing thread is held at an area of its own, so that the requests posted after it
  // stay in the pending slot.
  routes().armComputationLatch();
  routes().startDriveHullComputation(SRouteManagerInput());
  ASSERT_TRUE(routes().waitAtComputationLatch(std::chrono::milliseconds(5000)));
  const struct {
    int unit;
    float range;
    std::size_t values;
  } refused[] = {
      {0, 0.0f, 0}, {0, -1.0f, 0}, {0, std::nanf(""), 0}, {2, 600.0f, 30}, {2, 600.0f, 10000}};
  for (const auto& c : refused) {
    EXPECT_FALSE(
        VX_SetDriveHull(0, c.unit, 2, c.range, &x, &y, std::vector<float>(c.values, 1.0f), false))
        << c.unit << " " << c.range << " " << c.values;
  }
  EXPECT_EQ(routes().pendingFlags() & ManagerFlags::kDriveHull, 0u);

  EXPECT_TRUE(VX_SetDriveHull(0, 0, 3, 600.7f, &x, &y, {}, true));
  SRouteManagerInput posted = routes().pendingInput();
  EXPECT_NE(routes().pendingFlags() & ManagerFlags::kDriveHull, 0u);
  EXPECT_EQ(posted.connectionMode, 3);
  EXPECT_EQ(posted.range, 600);
  EXPECT_EQ(posted.startMercator[0], 17465123);
  EXPECT_EQ(posted.startMercator[1], 11816789);
  const vec2<double> start = mercatorToGPS(17465123, 11816789);
  EXPECT_FLOAT_EQ(posted.startGeo[0], static_cast<float>(start.x));
  EXPECT_FLOAT_EQ(posted.startGeo[1], static_cast<float>(start.y));
  EXPECT_TRUE(posted.roundTrip);

  // The smallest positive energy value divides the profile, unless it is tiny.
  profile[0] = 0.0f;
  profile[1] = 0.5f;
  EXPECT_TRUE(VX_SetDriveHull(0, 2, 2, 600.0f, &x, &y, profile, false));
  posted = routes().pendingInput();
  EXPECT_FLOAT_EQ(posted.weightFactor, 0.5f);
  EXPECT_FLOAT_EQ(posted.normalisedEnergyWeights[2], 4.0f);
  profile[1] = 0.0005f;
  EXPECT_TRUE(VX_SetDriveHull(0, 2, 2, 600.0f, &x, &y, profile, false));
  EXPECT_FLOAT_EQ(routes().pendingInput().weightFactor, 1.0f);

  // Nothing is computed yet, so there is no area to ask about.
  VX_DriveHullSwitch(true);
  EXPECT_TRUE(renderer().driveHull().enabled());
  EXPECT_EQ(VX_GetPointToDriveHullPosition(&x, &y), 2);
  VXBoundingBox box{1, 2, 3, 4};
  EXPECT_FALSE(VX_GetDriveHullBoundingBox(&box));
  EXPECT_EQ(box, (VXBoundingBox{1, 2, 3, 4}));
  VX_HeatMapSwitch(true, 1, {7, 9}, false);
  EXPECT_TRUE(renderer().driveHull().heatMapOn());
  EXPECT_EQ(renderer().driveHull().heatMapFilter(), (std::vector<int>{7, 9}));
}

TEST_F(ObjectInterfaceTest, AnimationSettersReachTheirChannelsAndWaitingOnesAnswerZero) {
  start();
  VX_DisableAnimationNotify(2, 0);
  VX_SetInertiaDeceleration(4, 3.5f);
  VX_SetInertiaDeceleration(4, std::nanf(""));
  VX_SetInertiaDeceleration(3, 9.0f);
  VX_DisableAnimationNotify(16, 0);
  AnimationThread* record = VXEngineState::instance().matcher->animationThread();
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->smoother.track(2).notifyMode, 0);
  EXPECT_EQ(record->smoother.track(4).deceleration, 3.5f);
  EXPECT_EQ(VX_SetZoomLevelsForSpeed({VXZoomLevelsForSpeed{0, 0, 3}}), 1);
  EXPECT_EQ(record->zoomLevelsForSpeed(), (std::vector<VXZoomLevelsForSpeed>{{0, 0, 5}}));
  EXPECT_EQ(VX_SetZoomLevelsForSpeed({VXZoomLevelsForSpeed{1, 0, 3}}), 0);
  EXPECT_EQ(VX_SetCCPAnimation(VXCCPAnimationInfo{}), 0);
  EXPECT_EQ(VX_StopCCPAnimation(), 0);
}

}  // namespace
