#include <algorithm>
#include <cmath>
#include <limits>
#include <random>

#include "platform/ui/toolkit/Touch.h"
#include "shared/vxcc/base/threads/UptimeClock.h"
#include "shared/vxcc/interface/engine/VXCallbackInterface.h"
#include "shared/vxcc/interface/view/VXAnimationInterface.h"
#include "shared/vxcc/interface/view/VXCameraInterface.h"
#include "shared/vxcc/positioning/smoothing/AnimationThread.h"
#include "tests/TSMapsFramework/TSMaps/View/MapViewFixture.h"

namespace {

// Touches on the engine-backed view of the map view settled over the harbour, its delegate
// hearing them.
class GestureViewTest : public MapViewFixture {
 protected:
  void SetUp() override {
    MapViewFixture::SetUp();
    ASSERT_NO_FATAL_FAILURE(showMapForGestures());
    view = mapView->vectorMapView();
  }

  std::shared_ptr<TSVectorMapView> view;
};

// The signed change of bearing from `before` to `after`, in (-180, 180].
double turnBetween(double before, double after) {
  double turn = std::fmod(after - before, 360.0);
  if (turn > 180) {
    turn -= 360;
  } else if (turn <= -180) {
    turn += 360;
  }
  return turn;
}

TEST_F(GestureViewTest, AOneFingerPanMovesTheMapByTheFingersWayInPoints) {
  view->setInertiaEnabled(false);
  const platform::Location grabbed = under({200, 300});
  newApiLines();
  fingers->pan({200, 300}, {140, 260}, 10, 0.3, 1, 0.2);
  ASSERT_TRUE(settle());

  bool finite = true;
  int sumX = 0;
  int sumY = 0;
  for (const Transform& t : transforms(newApiLines(), &finite)) {
    sumX += t.panX;
    sumY += t.panY;
    EXPECT_EQ(t.scale, 1.0);
    EXPECT_EQ(t.rotation, 0.0);
  }
  EXPECT_TRUE(finite);
  EXPECT_EQ(sumX, -60);
  EXPECT_EQ(sumY, -40);
  const platform::Point now = screenPointOf(grabbed);
  EXPECT_NEAR(now.x, 140, 0.5);
  EXPECT_NEAR(now.y, 260, 0.5);
  EXPECT_EQ(reports.count("start"), 1);
  EXPECT_EQ(reports.count("pan"), 10);
  EXPECT_GE(reports.count("region"), 1);
  EXPECT_EQ(reports.count("finished"), 1) << "no inertia: the end is reported at the lift";
  EXPECT_EQ(reports.count("tap"), 0) << "a pan is no tap";
}

TEST_F(GestureViewTest, AMoveOfOnePointMovesTheMapWithoutStartingAMovement) {
  view->setInertiaEnabled(false);
  newApiLines();
  fingers->pan({200, 300}, {201, 301}, 1, 0.05, 1, 0.05);
  ASSERT_TRUE(settle());
  int sumX = 0;
  for (const Transform& t : transforms(newApiLines())) {
    sumX += t.panX;
  }
  EXPECT_EQ(sumX, 1);
  EXPECT_EQ(reports.count("start"), 0);
  EXPECT_EQ(reports.count("finished"), 0);
  EXPECT_FALSE(view->touchCurrentlyMoving());
}

TEST_F(GestureViewTest, APinchDoublingTheFingersDistanceZoomsInOneLevelAboutTheFingersOrTheCentre) {
  view->setInertiaEnabled(false);
  view->setRotationEnabled(true);
  struct Case {
    platform::Point fingers;
    bool centerAnchor;
    platform::Point fixed;
    double tolerance;
  };
  // About the fingers each step's pan is truncated to whole points, so a point away from
  // the centre may drift by a point per move.
  for (const Case c :
       {Case{{160, 240}, false, {160, 240}, 0.25}, Case{{100, 150}, false, {100, 150}, 6},
        Case{{100, 150}, true, {160, 240}, 0.25}}) {
    SCOPED_TRACE(::testing::Message()
                 << c.fingers.x << "," << c.fingers.y << " anchored " << c.centerAnchor);
    VX_SetZoom(16, 0, 0);
    VX_SetViewPosition(7.4246, 43.7384, 0, 0);
    view->requestRender();
    ASSERT_TRUE(settle());
    view->setZoomWithCenterAnchor(c.centerAnchor);
    const float zoom = VX_GetZoom();
    const platform::Location fixed = under(c.fixed);
    const platform::Location offCentre = under({c.fixed.x + 30, c.fixed.y + 20});
    reports.reports.clear();
    fingers->twoFingerTurn(c.fingers, 100, 200, 0, 0, 11, 0.3, 0.2);
    ASSERT_TRUE(settle());
    EXPECT_NEAR(VX_GetZoom() - zoom, 1.0, 0.01);
    const platform::Point at = screenPointOf(fixed);
    EXPECT_NEAR(at.x, c.fixed.x, c.tolerance);
    EXPECT_NEAR(at.y, c.fixed.y, c.tolerance);
    const platform::Point doubled = screenPointOf(offCentre);
    EXPECT_NEAR(doubled.x, c.fixed.x + 60, c.tolerance + 0.5);
    EXPECT_NEAR(doubled.y, c.fixed.y + 40, c.tolerance + 0.5);
    // Every two-finger move is reported; the first has no distance before it.
    const auto pinches = reports.named("pinch");
    ASSERT_EQ(pinches.size(), 11u);
    EXPECT_EQ(pinches.front().x, 1.0);
    EXPECT_NEAR(pinches[1].x, 110.0 / 100.0, 1e-5);
  }
}

TEST_F(GestureViewTest, TwoFingersTurnTheMapOnlyPastTheLockAndAPinchKeepsRestartingIt) {
  view->setInertiaEnabled(false);
  view->setRotationEnabled(true);
  struct Case {
    float bearing;
    double startDistance;
    double endDistance;
    double expectedTurn;
    double expectedZoom;
  };
  // 21 moves, each 2 degrees on: 20 steps of turn, the first ones held by the lock.
  for (const Case c : {Case{0, 120, 120, 26, 0}, Case{30, 120, 120, 32, 0}, Case{0, 100, 200, 0, 1},
                       Case{0, 18, 18, 0, 0}}) {
    SCOPED_TRACE(::testing::Message() << "bearing " << c.bearing << " distance " << c.startDistance
                                      << "-" << c.endDistance);
    VX_SetZoom(16, 0, 0);
    VX_SetAngle(c.bearing, 0, 0);
    view->requestRender();
    ASSERT_TRUE(settle());
    const float bearing = VX_GetAngle();
    const float zoom = VX_GetZoom();
    fingers->twoFingerTurn({160, 240}, c.startDistance, c.endDistance, -110, 2, 21, 0.4, 0.2);
    ASSERT_TRUE(settle());
    EXPECT_NEAR(std::abs(turnBetween(bearing, VX_GetAngle())), c.expectedTurn, 0.5);
    EXPECT_NEAR(VX_GetZoom() - zoom, c.expectedZoom, 0.01);
  }
}

// A fling and its glide run on the engine's uptime clock. Here the test holds that clock and
// moves it on itself, and the animation record ticks only when the test says, each tick
// followed by the frame it asks for: the finger's speed, the time of its lift and the
// frames of the glide are then the same on a loaded machine as on an idle one. The views
// are drawn at screen scale 1: the same points as at scale 2 with a quarter of the pixels
// to fill and read back.
class FlingViewTest : public MapViewFixture {
 protected:
  // More ticks than any glide here takes (about a second of them).
  static constexpr int kLongestGlideTicks = 200;

  void SetUp() override {
    MapViewFixture::SetUp();
    platform::Screen::main().setScale(1.0);
    ASSERT_NO_FATAL_FAILURE(showMapForGestures());
    view = mapView->vectorMapView();
    animations = mapViewAnimationRecord();
    ASSERT_NE(animations, nullptr);
    animations->stop();
    setUptimeForTesting(uptimeMicroseconds());
  }

  void TearDown() override {
    resetUptimeForTesting();
    MapViewFixture::TearDown();
  }

  // One tick of the animation record, one tick's time after the last.
  void tick() {
    advanceUptimeForTesting(AnimationThread::kPeriodMs * 1000);
    animations->tick();
  }

  // A flick from `from` to `to` in `steps` moves over `duration` seconds and its lift one
  // move's time after the last move and one move further on, as a finger that leaves while
  // moving. The engine's clock moves on by one move's time before each move and before the
  // lift, and by nothing while the frame the moves asked for is drawn before the lift, as a
  // display link draws while the finger is down.
  void flick(platform::Point from, platform::Point to, int steps, double duration) {
    const double gap = duration / steps;
    const auto gapMicros = static_cast<int64_t>(gap * 1e6);
    double time = window->lastEventTime() + 0.01;
    const platform::Point step{(to.x - from.x) / steps, (to.y - from.y) / steps};
    window->sendEvent({time, {{77, platform::TouchPhase::Began, from}}});
    for (int index = 1; index <= steps; ++index) {
      advanceUptimeForTesting(gapMicros);
      time += gap;
      window->sendEvent({time,
                         {{77,
                           platform::TouchPhase::Moved,
                           {from.x + step.x * index, from.y + step.y * index}}}});
    }
    ASSERT_TRUE(waitForRest(*view));
    advanceUptimeForTesting(gapMicros);
    window->sendEvent({time + gap,
                       {{77,
                         platform::TouchPhase::Ended,
                         {from.x + step.x * (steps + 1), from.y + step.y * (steps + 1)}}}});
  }

  // Ticks, each with its frame drawn, until the glide ends.
  void glide() {
    for (int count = 0; count < kLongestGlideTicks && animations->smoother.isAnimating(); ++count) {
      tick();
      view->requestRender();
      ASSERT_TRUE(waitForRest(*view));
    }
    ASSERT_FALSE(animations->smoother.isAnimating()) << "the glide ends";
  }

  std::shared_ptr<TSVectorMapView> view;
  AnimationThread* animations = nullptr;
};

TEST_F(FlingViewTest, AFlingGlidesOnAfterTheLiftUntilATouchStopsIt) {
  view->setInertiaEnabled(true);
  // At the style's closest zoom a screen holds the fewest features, so its frames are the
  // quickest to draw. The map the fling and its glide bring in is drawn once before, so that
  // their frames draw tiles already built, as on a map the user has looked at.
  VX_SetZoom(18, 0, 0);
  ASSERT_TRUE(settle());
  const platform::Location start = centre();
  for (int screen = 1; screen <= 2; ++screen) {
    const platform::Location below = under({160, 480});
    VX_SetViewPosition(below.longitude, below.latitude, 0, 0);
    ASSERT_TRUE(settle());
  }
  VX_SetViewPosition(start.longitude, start.latitude, 0, 0);
  ASSERT_TRUE(settle());
  reports.reports.clear();
  ASSERT_NO_FATAL_FAILURE(flick({160, 400}, {160, 150}, 5, 0.08));
  // The frame of the finger's way, drawn before the lift.
  ASSERT_EQ(reports.count("region"), 1);
  const MapViewReports::Report lifted = reports.named("region").front();
  reports.reports.clear();
  ASSERT_NO_FATAL_FAILURE(glide());
  ASSERT_TRUE(settle());

  // The finger went up: the map's centre goes south, frame after frame.
  const auto glide = reports.named("region");
  ASSERT_GE(glide.size(), 5u) << "frames of the glide";
  double before = lifted.x;
  for (std::size_t index = 0; index < glide.size(); ++index) {
    EXPECT_LT(glide[index].x, before) << "frame " << index;
    before = glide[index].x;
  }
  const platform::Point leftBehind = screenPointOf({lifted.x, lifted.y});
  EXPECT_LE(leftBehind.y, 240 - 20) << "the glide adds at least 20 points";
  const auto ends = reports.named("finished");
  ASSERT_EQ(ends.size(), 1u) << "one end of the region change";
  EXPECT_EQ(ends.front().region.center.latitude, glide.back().region.center.latitude);
  EXPECT_EQ(ends.front().region.center.longitude, glide.back().region.center.longitude);
  newApiLines();
  for (int count = 0; count < 1000 / AnimationThread::kPeriodMs; ++count) {
    tick();
  }
  platform::MainLoop::runFor(std::chrono::seconds(1));
  EXPECT_EQ(countOf(newApiLines(), "\tVX_Render\n"), 0u) << "at rest after the glide";

  // Flung back, and touched right after the lift, while the glide runs: the touch stops it
  // and the map stays under the finger.
  ASSERT_NO_FATAL_FAILURE(flick({160, 150}, {160, 400}, 5, 0.08));
  ASSERT_TRUE(animations->smoother.isChannelAnimating(1)) << "gliding";
  newApiLines();
  const double touched = window->lastEventTime() + 0.01;
  window->sendEvent({touched, {{99, platform::TouchPhase::Began, {160, 240}}}});
  const std::string stops = newApiLines();
  const auto first = stops.find("VX_StopAnimation 1\n");
  ASSERT_NE(first, std::string::npos);
  EXPECT_LT(first, stops.find("VX_StopAnimation 2\n"));
  EXPECT_LT(stops.find("VX_StopAnimation 2\n"), stops.find("VX_StopAnimation 4\n"));
  const platform::Location held = centre();
  for (int count = 0; count < 500 / AnimationThread::kPeriodMs; ++count) {
    tick();
  }
  platform::MainLoop::runFor(std::chrono::milliseconds(500));
  EXPECT_EQ(centre(), held) << "a finger down holds the map";
  EXPECT_FALSE(animations->smoother.isChannelAnimating(1));
  window->sendEvent({touched + 0.6, {{99, platform::TouchPhase::Ended, {160, 240}}}});
}

TEST_F(GestureViewTest, WithoutInertiaTheLiftDrawsOneStillFrame) {
  view->setInertiaEnabled(false);
  // Only the touches ask for frames here, not the engine's loading of the tiles panned in.
  VX_SetRequestRenderCallback(nullptr);
  newApiLines();
  fingers->fling({160, 400}, {160, 150}, 5, 0.25);
  ASSERT_TRUE(waitForQuiet());
  const std::string lines = newApiLines();
  // Frames after the last one that moved.
  const auto moved = transforms(lines);
  std::size_t lastMoving = 0;
  for (std::size_t index = 0; index < moved.size(); ++index) {
    if (moved[index].panX != 0 || moved[index].panY != 0) {
      lastMoving = index;
    }
  }
  EXPECT_EQ(moved.size() - 1 - lastMoving, 1u);
  const auto regions = reports.named("region");
  ASSERT_FALSE(regions.empty());
  EXPECT_EQ(centre().latitude, regions.back().x) << "the still frame did not move";
  EXPECT_EQ(lines.find("VX_NotifyPositionTouch"), std::string::npos);
}

TEST_F(GestureViewTest, DoubleTapsTwoFingerTapsAndLongPressesReachTheEngineAndTheDelegate) {
  const platform::Location tapped = under({100, 200});
  float zoom = VX_GetZoom();
  newApiLines();
  fingers->tap({100, 200}, 1, 2);
  std::string lines = newApiLines();
  EXPECT_NE(lines.find("VX_ZoomInAt 100 200 1.000000 1 200\n"), std::string::npos);
  // The zoom animates: the frames drawn meanwhile report their regions and its end, which
  // are not the delegate's reports of the tap.
  auto heard = reports.withoutFrames();
  ASSERT_EQ(heard.size(), 2u);
  EXPECT_EQ(heard[0].name, "start");
  EXPECT_EQ(heard[1].name, "doubleTap");
  EXPECT_NEAR(heard[1].x, tapped.latitude, 1e-5);
  EXPECT_NEAR(heard[1].y, tapped.longitude, 1e-5);
  EXPECT_EQ(reports.count("tap"), 0) << "the single tap waited for the double";
  ASSERT_TRUE(settle());
  EXPECT_NEAR(VX_GetZoom() - zoom, 1.0, 0.01);
  const platform::Point stayed = screenPointOf(tapped);
  EXPECT_NEAR(stayed.x, 100, 1);
  EXPECT_NEAR(stayed.y, 200, 1);

  // Navigating, a double tap only reports.
  ASSERT_TRUE(settle());
  reports.reports.clear();
  view->setIsInNavigationMode(true);
  fingers->tap({100, 200}, 1, 2);
  EXPECT_EQ(newApiLines().find("VX_ZoomInAt"), std::string::npos);
  ASSERT_EQ(reports.reports.size(), 1u);
  EXPECT_EQ(reports.reports[0].name, "doubleTap");
  view->setIsInNavigationMode(false);

  reports.reports.clear();
  zoom = VX_GetZoom();
  fingers->tap({160, 240}, 2);
  lines = newApiLines();
  EXPECT_NE(lines.find("VX_ZoomOut 1.000000 1 200\n"), std::string::npos);
  heard = reports.withoutFrames();
  ASSERT_EQ(heard.size(), 2u);
  EXPECT_EQ(heard[0].name, "start");
  EXPECT_EQ(heard[1].name, "doubleTouch");
  EXPECT_EQ(heard[1].x, 160);
  EXPECT_EQ(heard[1].y, 240);

  ASSERT_TRUE(settle());
  EXPECT_NEAR(VX_GetZoom() - zoom, -1.0, 0.01);
  for (const double held : {0.4, 0.3}) {
    SCOPED_TRACE(held);
    reports.reports.clear();
    const platform::Location pressed = under({120, 300});
    fingers->longPress({120, 300}, held);
    const auto presses = reports.named("longTap");
    if (held < TSGestureHandlerView::kLongPressDuration) {
      EXPECT_TRUE(presses.empty());
      continue;
    }
    ASSERT_EQ(presses.size(), 1u);
    EXPECT_NEAR(presses[0].x, pressed.latitude, 1e-5);
    EXPECT_NEAR(presses[0].y, pressed.longitude, 1e-5);
  }
}

TEST_F(GestureViewTest, TenThousandMixedEventsLeaveEveryTransformFinite) {
  view->setInertiaEnabled(true);
  view->setRotationEnabled(true);
  std::mt19937 random(20261214);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const double odd[] = {nan, inf, -inf, 1e30, -1e30, 0, 160, 240};
  auto coordinate = [&](double extent) {
    const int kind = static_cast<int>(random() % 10);
    if (kind == 0) {
      return odd[random() % std::size(odd)];
    }
    return std::uniform_real_distribution<double>(-20, extent + 20)(random);
  };
  const platform::TouchPhase phases[] = {
      platform::TouchPhase::Began,    platform::TouchPhase::Moved,      platform::TouchPhase::Moved,
      platform::TouchPhase::Moved,    platform::TouchPhase::Stationary, platform::TouchPhase::Ended,
      platform::TouchPhase::Cancelled};
  double time = fingers->now();
  newApiLines();
  for (int event = 0; event < 10000; ++event) {
    platform::TouchInputEvent input;
    time += std::uniform_real_distribution<double>(0, 0.05)(random);
    input.timestamp = event % 997 == 0 ? nan : time;
    const int touches = 1 + static_cast<int>(random() % (event % 50 == 0 ? 11 : 3));
    for (int touch = 0; touch < touches; ++touch) {
      platform::Point at{coordinate(320), coordinate(480)};
      // Now and then two fingers on one point.
      if (touch > 0 && random() % 8 == 0) {
        at = input.touches.back().location;
      }
      input.touches.push_back(
          {static_cast<std::int64_t>(random() % 12), phases[random() % std::size(phases)], at});
    }
    window->sendEvent(input);
    if (event % 7 == 0) {
      window->advanceTime(time);
    }
    // A frame now and then, as the display link draws between events.
    if (event % 25 == 0) {
      view->drawFrame();
    }
    if (event % 1500 == 0) {
      // Taken off the window in the middle of a sequence, and put back.
      mapView->removeFromSuperview();
      window->sendEvent({time + 0.001, {{3, platform::TouchPhase::Moved, {10, 10}}}});
      window->addSubview(mapView);
    }
    if (event % 200 == 0) {
      platform::MainLoop::runFor(std::chrono::milliseconds(0));
    }
  }
  window->touchDispatcher().cancelAll(time + 1);
  view->drawFrame();
  bool finite = true;
  const auto all = transforms(newApiLines(), &finite);
  EXPECT_GT(all.size(), 350u);
  EXPECT_TRUE(finite);
}

}  // namespace
