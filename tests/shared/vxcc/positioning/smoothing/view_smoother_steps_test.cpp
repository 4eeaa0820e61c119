// The view smoother's animations on a renderer's camera, stepped by hand on a test clock.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

#include "shared/vxcc/base/projection/Mercator.h"
#include "shared/vxcc/base/callbacks/VXCallbackRegistry.h"
#include "shared/vxcc/base/callbacks/VXCallbackTypes.h"
#include "shared/vxcc/positioning/smoothing/ViewSmoother.h"
#include "shared/vxcc/render/MapRenderer.h"
#include "shared/vxcc/state/VXInitParameters.h"
#include "shared/vxcc/view/VXViewState.h"

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();
// A tick is 33 ms, so runToEnd answers in multiples of 33.
constexpr int kTickMs = 33;

// The callback records into this global, and SetUp clears it before each test.
std::vector<std::pair<int, bool>> finished;
void recordFinished(int channel, bool inertia) {
  finished.emplace_back(channel, inertia);
}

class ViewSmootherStepTest : public ::testing::Test {
 protected:
  void SetUp() override {
    finished.clear();
    VXCallbackRegistry::instance().set(kAnimationsFinishedSlot, &recordFinished);
    VXInitParameters parameters;
    parameters.viewWidth = 320;
    parameters.viewHeight = 480;
    renderer =
        MapRenderer::construct(parameters, nullptr, nullptr, nullptr, &view, nullptr, nullptr);
    // The view state gets the same 320 by 480 viewport as the renderer's parameters.
    view.viewportWidth = 320;
    view.viewportHeight = 480;
    renderer->setZoom(15.0f);
    renderer->setAngle(0.0f);
    const vec2<double> monaco = gpsToMercator(7.4246, 43.7384);
    renderer->setViewCenterMercator(monaco.x, monaco.y);
    // The smoother reads `now`, which only tick moves on, so no animation advances between ticks.
    smoother = std::make_unique<ViewSmoother>(renderer, &view, [this] { return now; });
  }
  void TearDown() override {
    smoother.reset();
    MapRenderer::destroy(renderer);
    VXCallbackRegistry::instance().clearAll();
  }

  // One animation-thread tick later.
  void tick() {
    now += kTickMs * 1000;
    smoother->step();
  }
  // Ticks until nothing animates; answers the milliseconds it took (-1 past `limitMs`).
  int runToEnd(int limitMs = 60000) {
    int elapsed = 0;
    while (smoother->isAnimating()) {
      // The limit is checked before each tick, so a run may go one tick past limitMs before it
      // answers -1.
      if (elapsed > limitMs) {
        return -1;
      }
      tick();
      elapsed += kTickMs;
    }
    return elapsed;
  }
  std::pair<double, double> center() {
    double x = 0.0;
    double y = 0.0;
    renderer->getViewCenterMercator(x, y);
    return {x, y};
  }

  int64_t now = 5000000;
  VXViewState view;
  MapRenderer* renderer = nullptr;
  std::unique_ptr<ViewSmoother> smoother;
};

TEST_F(ViewSmootherStepTest, ZoomChangesMarkLargeJumpsByTheirDuration) {
  struct Case {
    float change;
    int durationMs;
    bool animates;
    bool largeJump;
  };
  // A change of 0.05 does not animate. Two levels in 500 ms counts as a large jump, while the same
  // change over 1500 ms does not. The -2 case shows that the direction of the change does not
  // matter.
  const Case cases[] = {
      {0.05f, 500, false, false},
      {2.0f, 500, true, true},
      {2.0f, 1500, true, false},
      {-2.0f, 500, true, true},
  };
  for (const Case& c : cases) {
    renderer->setZoom(10.0f);
    renderer->setLargeZoomAnimation(false);
    smoother->animateZoom(10.0f + c.change, c.durationMs);
    EXPECT_EQ(smoother->isChannelAnimating(2), c.animates) << c.change << " " << c.durationMs;
    EXPECT_EQ(renderer->largeZoomAnimation(), c.largeJump) << c.change << " " << c.durationMs;
    runToEnd();
    // The finished zoom clears the mark.
    EXPECT_FALSE(renderer->largeZoomAnimation());
  }
  renderer->setZoom(8.0f);
  // Six levels over 4 s still counts as large.
  smoother->animateZoom(14.0f, 4000);
  EXPECT_TRUE(renderer->largeZoomAnimation());
  // A stop clears it as well.
  smoother->stopAnimation(2, 1);
  EXPECT_FALSE(renderer->largeZoomAnimation());
}

TEST_F(ViewSmootherStepTest, TimedZoomArrivesWhenItsTimeIsUpWhateverTheCurve) {
  for (int curve : {0, 4, 17}) {
    finished.clear();
    renderer->setZoom(15.0f);
    // The last argument 1 pushes the curve for the next animation only.
    smoother->setEasing(2, curve, 1);
    smoother->animateZoom(16.0f, 300);
    // After nine ticks it is still 3 ms short of 300. The tenth tick, at 330 ms, lands exactly on
    // 16.
    for (int i = 0; i < 9; ++i) {  // 297 ms
      tick();
    }
    EXPECT_TRUE(smoother->isChannelAnimating(2)) << curve;
    EXPECT_LT(view.zoom, 16.0f);
    tick();
    EXPECT_FALSE(smoother->isAnimating()) << curve;
    EXPECT_EQ(view.zoom, 16.0f);
    EXPECT_EQ(finished, (std::vector<std::pair<int, bool>>{{2, false}}));
    // The pushed curve held for this animation only.
    EXPECT_EQ(smoother->track(2).easingCurves, std::vector<int>{0});
  }
}

TEST_F(ViewSmootherStepTest, UntimedZoomRunsAtItsSpeedShapedByTheCurve) {
  renderer->setZoom(12.0f);
  smoother->animateZoomUntimed(14.0f);
  const int linearMs = runToEnd();
  // Two levels in about 4 s is 0.5 levels a second, matching the zoom channel's default factor of
  // 0.5 seen after reset.
  EXPECT_NEAR(linearMs / 1000.0, 4.0, 0.1);
  EXPECT_EQ(view.zoom, 14.0f);

  // Quintic in: the same speed at both ends, slower between.
  renderer->setZoom(12.0f);
  smoother->setEasing(2, 10, 1);
  smoother->animateZoomUntimed(14.0f);
  float halfSpeed = 0.0f;
  float endSpeed = 0.0f;
  while (smoother->isChannelAnimating(2)) {
    const float before = view.zoom;
    tick();
    if (!smoother->isChannelAnimating(2)) {
      break;
    }
    const float speed = view.zoom - before;
    // Progress is measured from the zoom before the tick. halfSpeed comes from the first tick that
    // starts at or past the halfway point.
    const float progress = (before - 12.0f) / 2.0f;
    if (halfSpeed == 0.0f && progress >= 0.5f) {
      halfSpeed = speed;
    }
    endSpeed = speed;
  }
  ASSERT_GT(endSpeed, 0.0f);
  EXPECT_NEAR(halfSpeed / endSpeed, 0.69, 0.02);
  EXPECT_EQ(smoother->track(2).easingCurves, std::vector<int>{0});
}

TEST_F(ViewSmootherStepTest, RotationTurnsTheShorterWayThroughNorth) {
  struct Case {
    float from;
    float to;
    float turn;
  };
  // 350 to 10 turns +20 across north, and 10 to 350 turns −20. 100 to 300 turns −160 rather than
  // +200. At exactly 180 degrees the turn is +180.
  for (const Case& c : {Case{350.0f, 10.0f, 20.0f}, Case{10.0f, 350.0f, -20.0f},
                        Case{100.0f, 300.0f, -160.0f}, Case{0.0f, 180.0f, 180.0f}}) {
    renderer->setAngle(c.from);
    smoother->animateAngle(c.to, -1);
    const ViewSmoother::Track track = smoother->track(4);
    EXPECT_FLOAT_EQ(static_cast<float>(track.deltaX), c.turn) << c.from << " " << c.to;
    EXPECT_FLOAT_EQ(static_cast<float>(track.targetValueX - track.startValueX), c.turn);
    float last = c.from;
    while (smoother->isChannelAnimating(4)) {
      tick();
      // Every step turns the way of the turn (across north as well).
      const float step = std::remainder(view.angle - last, 360.0f);
      EXPECT_GE(step * c.turn, 0.0f) << c.from << " " << c.to;
      last = view.angle;
    }
    EXPECT_NEAR(view.angle, c.to, 1e-3) << c.from << " " << c.to;
  }
  // 360 and 0 are one bearing; a tenth of a degree is no turn.
  renderer->setAngle(0.0f);
  // 360 is already the current bearing, and 0.05 is under a tenth of a degree, so neither call
  // animates.
  smoother->animateAngle(360.0f, 500);
  smoother->animateAngle(0.05f, 500);
  EXPECT_FALSE(smoother->isAnimating());
}

TEST_F(ViewSmootherStepTest, TimedRotationAndCentreReachTheirTargets) {
  renderer->setAngle(0.0f);
  smoother->animateAngle(90.0f, 500);
  const vec2<double> target = gpsToMercator(7.43, 43.74);
  smoother->animateToGpsPosition(7.43, 43.74, 400);
  // Thirteen ticks make 429 ms, past the centre's 400 ms but short of the rotation's 500 ms. Three
  // more ticks make 528 ms.
  for (int i = 0; i < 13; ++i) {  // 429 ms
    tick();
  }
  EXPECT_FALSE(smoother->isChannelAnimating(1));
  EXPECT_EQ(center().first, target.x);
  EXPECT_EQ(center().second, target.y);
  EXPECT_TRUE(smoother->isChannelAnimating(4));
  for (int i = 0; i < 3; ++i) {  // 528 ms
    tick();
  }
  EXPECT_FALSE(smoother->isAnimating());
  EXPECT_EQ(view.angle, 90.0f);
  // Finishes are reported in the order the channels end, the centre first and the rotation second.
  EXPECT_EQ(finished, (std::vector<std::pair<int, bool>>{{1, false}, {4, false}}));
}

TEST_F(ViewSmootherStepTest, UntimedCentreSpeedFollowsGroundDistance) {
  // 300 km a second: 30 km within a few ticks, 3,000 km in about ten seconds.
  struct Case {
    double kilometres;
    double seconds;
    double tolerance;
  };
  // Both cases imply about 300 km a second: 30 km takes about 0.1 s, and 3000 km takes about 10 s.
  for (const Case& c : {Case{30.0, 0.1, 0.07}, Case{3000.0, 10.0, 0.5}}) {
    const auto [x, y] = center();
    // Along the equator's parallel at this latitude, eastward.
    double east = x;
    // The target steps east 64 units at a time until the great-circle distance along the parallel
    // reaches the case's length.
    while (greatCircleMetres(x, y, east, y) < c.kilometres * 1000.0) {
      east += 64.0;
    }
    smoother->animateToMercator(east, y, -1);
    const int ms = runToEnd();
    EXPECT_NEAR(ms / 1000.0, c.seconds, c.tolerance) << c.kilometres;
    EXPECT_EQ(center().first, east);
    // The centre is restored so the second case starts from the same place.
    renderer->setViewCenterMercator(x, y);
  }
}

TEST_F(ViewSmootherStepTest, CentreFlingDecaysFasterWhileAboveItsThreshold) {
  struct Case {
    float speed;
    double firstFactor;
    float stopBelow;
  };
  // One tick of 33 ms with deceleration 0.65 gives factors of 1 − 21.45/100 = 0.7855 and 1 −
  // 21.45/200 = 0.89275. Speed 10 takes the faster decay, and speed 3 the slower one.
  for (const Case& c : {Case{10.0f, 1.0 - 33.0 * 0.65 / 100.0, 0.1f},
                        Case{3.0f, 1.0 - 33.0 * 0.65 / 200.0, 0.05f}}) {
    finished.clear();
    smoother->startPositionInertia(1.0, 0.0, c.speed);
    const double x0 = center().first;
    tick();
    double speed = smoother->track(1).speed;
    EXPECT_NEAR(speed, c.speed * c.firstFactor, 1e-4) << c.speed;
    // In one tick the centre moves by the decayed speed, in Mercator units.
    EXPECT_NEAR(center().first - x0, speed, 1e-4);
    double lastSpeed = speed;
    while (smoother->isChannelAnimating(1)) {
      tick();
      speed = smoother->track(1).speed;
      if (smoother->isChannelAnimating(1)) {
        // Every later tick of both flings decays by 0.89275, so the first fling's 7.855 is already
        // past the faster decay.
        EXPECT_NEAR(speed, lastSpeed * (1.0 - 33.0 * 0.65 / 200.0), 1e-4) << c.speed;
        EXPECT_GE(speed, c.stopBelow);
        lastSpeed = speed;
      }
    }
    // The fling stops once the next decayed speed would fall below its floor, and reports channel
    // 1 finished with inertia set.
    EXPECT_LT(lastSpeed * (1.0 - 33.0 * 0.65 / 200.0), c.stopBelow);
    EXPECT_EQ(finished, (std::vector<std::pair<int, bool>>{{1, true}}));
  }
}

TEST_F(ViewSmootherStepTest, NotificationModesAndStops) {
  auto zoomOnce = [&] {
    smoother->animateZoom(view.zoom + 1.0f, 100);
    runToEnd();
  };
  // Mode 1 lets one finish through and then falls to mode 0, under which the following finishes
  // stay silent.
  smoother->disableAnimationNotify(2, 1);
  zoomOnce();
  zoomOnce();
  EXPECT_EQ(finished, (std::vector<std::pair<int, bool>>{{2, false}}));
  EXPECT_EQ(smoother->track(2).notifyMode, 0);

  finished.clear();
  zoomOnce();
  EXPECT_TRUE(finished.empty());

  smoother->disableAnimationNotify(2, 2);
  smoother->animateZoom(view.zoom - 1.0f, 100);
  tick();
  // Under mode 2, a stop with force 0 during the animation reports nothing either.
  smoother->stopAnimation(2, 0);
  runToEnd();
  EXPECT_TRUE(finished.empty());

  // A skipped finish is skipped once.
  smoother->skipNextNotification(2, true);
  zoomOnce();
  EXPECT_TRUE(finished.empty());
  zoomOnce();
  EXPECT_EQ(finished.size(), 1u);

  // Other channel numbers are ignored.
  smoother->disableAnimationNotify(3, 0);
  smoother->setChannelAnimating(16, true);
  EXPECT_FALSE(smoother->isAnimating());
}

TEST_F(ViewSmootherStepTest, PushedSpeedFactorHoldsForOneUntimedAnimation) {
  renderer->setZoom(12.0f);
  // A factor of 1.0 is pushed over the bottom 0.5 for one untimed animation, so two levels take
  // about 2 s, and the push is then dropped.
  smoother->setSpeedFactor(2, 1.0f, 1);
  EXPECT_EQ(smoother->track(2).speedFactors, (std::vector<float>{0.5f, 1.0f}));
  smoother->animateZoomUntimed(14.0f);
  EXPECT_NEAR(runToEnd() / 1000.0, 2.0, 0.1);
  EXPECT_EQ(smoother->track(2).speedFactors, std::vector<float>{0.5f});
  // The bottom is replaced, never popped; factors that cannot move are refused.
  smoother->setSpeedFactor(2, 0.25f, 0);
  smoother->setSpeedFactor(2, 0.0f, 0);
  smoother->setSpeedFactor(2, kNaN, 1);
  smoother->setEasing(2, 5, 0);
  EXPECT_EQ(smoother->track(2).speedFactors, std::vector<float>{0.25f});
  EXPECT_EQ(smoother->track(2).easingCurves, std::vector<int>{5});
  smoother->animateZoomUntimed(13.0f);
  runToEnd();
  EXPECT_EQ(smoother->track(2).speedFactors, std::vector<float>{0.25f});
  EXPECT_EQ(smoother->track(2).easingCurves, std::vector<int>{5});

  // reset brings back each channel's defaults and drops any bottom that was replaced.
  smoother->reset();
  EXPECT_EQ(smoother->track(1).speedFactors, std::vector<float>{300.0f});
  EXPECT_EQ(smoother->track(2).speedFactors, std::vector<float>{0.5f});
  EXPECT_EQ(smoother->track(4).speedFactors, std::vector<float>{30.0f});
  EXPECT_EQ(smoother->track(8).speedFactors, std::vector<float>{30.0f});
  EXPECT_EQ(smoother->track(1).deceleration, 0.65f);
  EXPECT_EQ(smoother->track(4).deceleration, 0.25f);
  EXPECT_EQ(smoother->track(8).deceleration, 0.25f);
  EXPECT_EQ(smoother->track(2).easingCurves, std::vector<int>{0});
}

TEST_F(ViewSmootherStepTest, ZoomAtAPointKeepsThatPointUnderItAtEveryStep) {
  for (int duration : {300, -1}) {
    finished.clear();
    renderer->setZoom(15.0f);
    const double screenX = 100.0;
    const double screenY = 200.0;
    double fixedX = 0.0;
    double fixedY = 0.0;
    // A nonzero answer means the screen point converted.
    ASSERT_NE(view.screenToMercator(screenX, screenY, 0, fixedX, fixedY), 0);
    // The point keeps its screen offset from the centre: its Mercator offset times the
    // scale stays the same (in double precision; the conversion itself rounds to floats).
    const auto [startX, startY] = center();
    const double offsetX = (fixedX - startX) * view.scale;
    const double offsetY = (fixedY - startY) * view.scale;
    smoother->zoomInAt(screenX, screenY, 16.0f, duration);
    int steps = 0;
    while (smoother->isAnimating()) {
      tick();
      ++steps;
      const auto [x, y] = center();
      // The fixed point is rebuilt from the centre at each step using that step's scale, and must
      // lie within one Mercator unit.
      EXPECT_NEAR(x + offsetX / view.scale, fixedX, 1.0) << duration << " step " << steps;
      EXPECT_NEAR(y + offsetY / view.scale, fixedY, 1.0) << duration << " step " << steps;
    }
    EXPECT_GT(steps, 5);
    double x = 0.0;
    double y = 0.0;
    view.screenToMercator(screenX, screenY, 0, x, y);
    EXPECT_NEAR(x, fixedX, 2.0);
    EXPECT_NEAR(y, fixedY, 2.0);
    EXPECT_EQ(view.zoom, 16.0f);
    // The centre's finish is kept quiet; the zoom's is reported.
    EXPECT_EQ(finished, (std::vector<std::pair<int, bool>>{{2, false}}));
  }
}

TEST_F(ViewSmootherStepTest, MarkerHeadingTurnsWithoutTurningTheMap) {
  renderer->setCCPHeading(350.0f, 0);
  smoother->animateHeadingUntimed(20.0f);
  // The heading turns +30 the short way across north. About one second at the heading channel's
  // default factor of 30 suggests 30 degrees a second.
  EXPECT_FLOAT_EQ(static_cast<float>(smoother->track(8).deltaX), 30.0f);
  EXPECT_NEAR(runToEnd() / 1000.0, 1.0, 0.07);
  EXPECT_NEAR(renderer->getCCPHeading(), 20.0f, 1e-3);
  // The map's own angle stays at 0.
  EXPECT_EQ(view.angle, 0.0f);
}

TEST_F(ViewSmootherStepTest, TargetsThatAreNoNumbersNeverReachTheView) {
  renderer->setZoom(15.0f);
  const auto before = center();
  // Every call below carries a NaN, an infinite value or a non-positive scale, and none of them
  // may start an animation or touch the view.
  smoother->animateZoom(kNaN, 300);
  smoother->animateZoom(kInf, -1);
  smoother->animateAngle(kNaN, 300);
  smoother->animateAngle(-kInf, -1);
  smoother->animateToMercator(kNaN, 0.0, 300);
  smoother->animateToMercator(0.0, kInf, -1);
  smoother->animateToGpsPosition(kInf, 43.0, 300);
  smoother->animateToGpsPosition(7.0, kNaN, -1);
  smoother->animateZoomToFit(0.0f);
  smoother->animateZoomToFit(-1.0f);
  smoother->animateZoomToFit(kNaN);
  smoother->zoomInAt(kNaN, 10.0, 16.0f, 300);
  smoother->zoomInAt(10.0, 10.0, kInf, 300);
  smoother->setInertiaDeceleration(1, kNaN);
  EXPECT_FALSE(smoother->isAnimating());
  tick();
  EXPECT_EQ(view.zoom, 15.0f);
  EXPECT_EQ(view.angle, 0.0f);
  EXPECT_EQ(center(), before);
  EXPECT_FALSE(renderer->largeZoomAnimation());

  // A target beyond the limits is taken at the limit, so an untimed zoom ends there.
  smoother->animateZoomUntimed(1e30f);
  EXPECT_GT(runToEnd(), 0);
  EXPECT_EQ(view.zoom, view.maxZoom);
  // A far longitude is a number: the view goes there, finitely.
  smoother->animateToGpsPosition(1e30, 95.0, 100);
  runToEnd();
  EXPECT_TRUE(std::isfinite(center().first) && std::isfinite(center().second));
  EXPECT_TRUE(std::isfinite(view.zoom) && std::isfinite(view.angle));
}

TEST_F(ViewSmootherStepTest, ZoomToFitTakesTheLevelOfTheScale) {
  renderer->setZoom(12.0f);
  smoother->animateZoomToFit(std::ldexp(1.0f, -3));  // the scale of zoom 14
  // The target is exactly 14, with no rounding away from the level.
  EXPECT_EQ(static_cast<float>(smoother->track(2).targetValueX), 14.0f);
  runToEnd();
  EXPECT_EQ(view.zoom, 14.0f);
}

}  // namespace
