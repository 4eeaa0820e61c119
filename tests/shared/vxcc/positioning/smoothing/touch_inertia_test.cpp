/*
 * Drives the touch inertia tracker with hand-timed pan, zoom and rotation samples, and checks what
 * it asks of a ViewSmoother on each release. RecordingSmoother stands in for the smoother and
 * records every inertia start and stop instead of animating. Finishes reach the test through the
 * callback registry's animations-finished slot, which each test points at recordFinished. The
 * tracker reads the view and the clock through lambdas over fixture fields, so a test changes the
 * zoom, the viewport or the time simply by assigning them. Position touches use channel 1, while
 * target touches use channel 2 for zoom and 4 for rotation.
 */
#include "shared/vxcc/positioning/smoothing/TouchInertia.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "shared/vxcc/base/callbacks/VXCallbackRegistry.h"
#include "shared/vxcc/base/callbacks/VXCallbackTypes.h"

namespace {

// Holds one inertia request. Zoom and rotation requests carry their velocity in directionX and
// leave directionY at 0.
struct InertiaStart {
  int channel;
  double directionX;
  double directionY;
  float speed;
};

// Records the inertia the tracker asks for instead of animating.
class RecordingSmoother : public ViewSmoother {
 public:
  // This is what the tracker reads as the channel's current animation velocity, and these tests
  // leave it at 0.
  float getAnimationVelocity(int) override { return velocity; }
  void startPositionInertia(double x, double y, float speed) override {
    starts.push_back({kChannelPosition, x, y, speed});
  }
  void startTargetInertia(float velocity, float speed) override {
    starts.push_back({kChannelZoom, velocity, 0.0, speed});
  }
  void startTargetInertiaAlt(float velocity, float speed) override {
    starts.push_back({kChannelRotation, velocity, 0.0, speed});
  }
  // Channels and force are packed into one int as channels*10 + force, so a single vector keeps
  // both.
  void stopAnimation(int channels, int force) override { stops.push_back(channels * 10 + force); }

  float velocity = 0.0f;
  std::vector<InertiaStart> starts;
  std::vector<int> stops;
};

// The callback is a plain function, so it records into this global, which SetUp clears before each
// test.
std::vector<std::pair<int, bool>> finished;
void recordFinished(int channel, bool inertia) {
  finished.emplace_back(channel, inertia);
}

class TouchInertiaTest : public ::testing::Test {
 protected:
  void SetUp() override {
    finished.clear();
    // Registered anew for each test and cleared in TearDown, so a finish from one test never
    // reaches the next.
    VXCallbackRegistry::instance().set(kAnimationsFinishedSlot, &recordFinished);
    view.zoom = 10.0f;
    view.scale = std::ldexp(1.0f, -7);
    view.centerX = 18024748.0;
    view.centerY = 11004862.0;
  }
  void TearDown() override { VXCallbackRegistry::instance().clearAll(); }

  // The tracker's clock counts in microseconds, while the tests speak in milliseconds.
  void at(int64_t milliseconds) { now = milliseconds * 1000; }

  // A pan of `pixels` to the right over `milliseconds`.
  void pan(int pixels, int64_t milliseconds) {
    at(1000);
    tracker.notifyPositionTouch(10, 20, TouchInertia::kPhaseBegan);
    at(1000 + milliseconds);
    // The move and the lift share the same instant and the same spot.
    tracker.notifyPositionTouch(10 + pixels, 20, TouchInertia::kPhaseMoved);
    tracker.notifyPositionTouch(10 + pixels, 20, TouchInertia::kPhaseEnded);
  }

  int64_t now = 0;
  VXViewState view;
  RecordingSmoother smoother;
  // It is declared after view, now and smoother, so its reference and lambdas refer to members
  // that are already initialised.
  TouchInertia tracker{smoother, [this] { return view; }, [this] { return now; }};
};

TEST_F(TouchInertiaTest, PanFlingSmoothsItsSpeedAndFollowsTheFinger) {
  const auto bounds = tracker.position();
  // These are the bounds before any viewport is set. After updateScreenScale on 1024 by 768 they
  // become 3 and 120.
  EXPECT_FLOAT_EQ(bounds.minSpeed, 1.25f);
  EXPECT_FLOAT_EQ(bounds.maxSpeed, 50.0f);

  pan(300, 100);
  EXPECT_EQ(tracker.position().history.speeds, (std::deque<float>{17.5f}));
  ASSERT_EQ(smoother.starts.size(), 1u);
  const InertiaStart& start = smoother.starts[0];
  EXPECT_EQ(start.channel, ViewSmoother::kChannelPosition);
  EXPECT_GT(start.speed, 0.0f);
  // From the newer sample back to the older one: the finger moved right.
  EXPECT_LT(start.directionX, 0.0);
  EXPECT_NEAR(start.directionY, 0.0, 4.0);
  // No samples remain after the release.
  EXPECT_EQ(tracker.position().count, 0);
  EXPECT_TRUE(finished.empty());
}

TEST_F(TouchInertiaTest, TapOrQuickReleaseReportsFinishedWithoutFling) {
  at(0);
  tracker.notifyPositionTouch(5, 5, TouchInertia::kPhaseBegan);
  tracker.notifyPositionTouch(5, 5, TouchInertia::kPhaseEnded);
  // Both the tap and a 40-pixel pan lasting 2 ms report channel 1 finished with inertia set, and
  // neither starts a fling.
  pan(40, 2);
  EXPECT_TRUE(smoother.starts.empty());
  EXPECT_EQ(finished, (std::vector<std::pair<int, bool>>{{1, true}, {1, true}}));
}

TEST_F(TouchInertiaTest, FourthFlingDropsTheOldestSpeed) {
  for (int fling = 0; fling < 4; ++fling) {
    pan(100 + 100 * fling, 100);
  }
  // The history keeps at most three speeds, yet each of the four flings still starts inertia.
  EXPECT_EQ(tracker.position().history.speeds.size(), 3u);
  EXPECT_EQ(smoother.starts.size(), 4u);
}

TEST_F(TouchInertiaTest, AFingerThatStoppedBeforeTheLiftFlingsNothing) {
  struct Lift {
    int64_t afterLastMoveMs;
    int extraPixels;  // how far the finger went on between its last move and the lift
    bool flings;
  };
  // Held on the spot past the limit: stopped. Moving at the lift, however late: a fling.
  for (const Lift& lift :
       {Lift{100, 0, true}, Lift{101, 0, false}, Lift{400, 0, false}, Lift{400, 30, true}}) {
    smoother.starts.clear();
    finished.clear();
    at(1000);
    tracker.notifyPositionTouch(10, 20, TouchInertia::kPhaseBegan);
    at(1030);
    tracker.notifyPositionTouch(40, 20, TouchInertia::kPhaseMoved);
    at(1030 + lift.afterLastMoveMs);
    tracker.notifyPositionTouch(40 + lift.extraPixels, 20, TouchInertia::kPhaseEnded);
    EXPECT_EQ(smoother.starts.size(), lift.flings ? 1u : 0u) << lift.afterLastMoveMs;
    // A release that flings reports no finish. One that does not fling reports one.
    EXPECT_EQ(finished.empty(), lift.flings) << lift.afterLastMoveMs;
    EXPECT_EQ(tracker.position().count, 0);
  }
}

TEST_F(TouchInertiaTest, FlingsOfAnEarlierSeriesDoNotSlowTheNextOne) {
  pan(300, 100);
  // The second gesture begins at 2000 ms, within 2 s of the first fling, so its speed joins the
  // history. The third begins at 4200 ms, more than 2 s after the second ended at 2030 ms, so it
  // starts with an empty history. A 300-pixel pan over 100 ms then yields the same speed as the
  // first did alone.
  const float alone = smoother.starts.back().speed;
  // A second fling within the speed memory is smoothed against the first.
  at(2000);
  tracker.notifyPositionTouch(10, 20, TouchInertia::kPhaseBegan);
  at(2030);
  tracker.notifyPositionTouch(20, 20, TouchInertia::kPhaseMoved);
  tracker.notifyPositionTouch(20, 20, TouchInertia::kPhaseEnded);
  EXPECT_EQ(tracker.position().history.speeds.size(), 2u);
  // One begun more than 2 s after the last fling starts afresh.
  at(4200);
  tracker.notifyPositionTouch(10, 20, TouchInertia::kPhaseBegan);
  EXPECT_TRUE(tracker.position().history.speeds.empty());
  at(4300);
  tracker.notifyPositionTouch(310, 20, TouchInertia::kPhaseMoved);
  tracker.notifyPositionTouch(310, 20, TouchInertia::kPhaseEnded);
  EXPECT_FLOAT_EQ(smoother.starts.back().speed, alone);
}

TEST_F(TouchInertiaTest, ZoomSamplesAboveLevel189AreIgnored) {
  view.zoom = 19.0f;
  at(0);
  tracker.notifyTargetTouch(2, 1.0f, TouchInertia::kPhaseBegan);
  at(50);
  tracker.notifyTargetTouch(2, 2.0f, TouchInertia::kPhaseMoved);
  // At zoom 19 the zoom sample is not stored. The release therefore starts nothing and reports
  // channel 2 finished with inertia set.
  EXPECT_EQ(tracker.valueTrack(2).count, 0);
  tracker.notifyTargetTouch(2, 2.0f, TouchInertia::kPhaseEnded);
  EXPECT_TRUE(smoother.starts.empty());
  EXPECT_EQ(finished, (std::vector<std::pair<int, bool>>{{2, true}}));
}

// The value rises from 1 to 10 over nine moves and then falls to 9.5 at 500 ms.
TEST_F(TouchInertiaTest, ZoomReleaseAgainstTheGestureMajorityKeepsItsDirection) {
  at(0);
  tracker.notifyTargetTouch(2, 1.0f, TouchInertia::kPhaseBegan);
  for (int step = 1; step <= 9; ++step) {
    at(50 * step);
    tracker.notifyTargetTouch(2, 1.0f + static_cast<float>(step), TouchInertia::kPhaseMoved);
  }
  at(500);
  tracker.notifyTargetTouch(2, 9.5f, TouchInertia::kPhaseMoved);
  at(520);
  tracker.notifyTargetTouch(2, 9.5f, TouchInertia::kPhaseEnded);
  ASSERT_EQ(smoother.starts.size(), 1u);
  EXPECT_EQ(smoother.starts[0].channel, ViewSmoother::kChannelZoom);
  // The direction is the older sample minus the newer one, 10 − 9.5 = 0.5. It follows the last
  // movement and not the gesture's long rise, and the zoom directions are cleared after the
  // release.
  EXPECT_FLOAT_EQ(static_cast<float>(smoother.starts[0].directionX), 0.5f);
  EXPECT_GT(smoother.starts[0].speed, 0.01f);
  EXPECT_TRUE(tracker.zoomDirections().empty());
}

TEST_F(TouchInertiaTest, RotationFlingsTheOtherWayRound) {
  at(0);
  tracker.notifyTargetTouch(4, 10.0f, TouchInertia::kPhaseBegan);
  at(100);
  tracker.notifyTargetTouch(4, 40.0f, TouchInertia::kPhaseMoved);
  at(110);
  tracker.notifyTargetTouch(4, 40.0f, TouchInertia::kPhaseEnded);
  ASSERT_EQ(smoother.starts.size(), 1u);
  EXPECT_EQ(smoother.starts[0].channel, ViewSmoother::kChannelRotation);
  // The same arithmetic as the pan gives 10 − 40 = −30, the older sample minus the newer one.
  EXPECT_FLOAT_EQ(static_cast<float>(smoother.starts[0].directionX), -30.0f);
}

TEST_F(TouchInertiaTest, HostileInputStartsNoInertia) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  at(0);
  // Phases 7 and -1 are not phases, and target touches on channels 3 and 1 are not zoom or
  // rotation.
  tracker.notifyPositionTouch(1, 1, 7);
  tracker.notifyPositionTouch(1, 1, -1);
  tracker.notifyTargetTouch(3, 1.0f, TouchInertia::kPhaseBegan);
  tracker.notifyTargetTouch(1, 1.0f, TouchInertia::kPhaseEnded);
  for (float bad : {nan, inf, -inf}) {
    tracker.notifyTargetTouch(2, 1.0f, TouchInertia::kPhaseBegan);
    // A NaN or infinite value moves the zoom and is then released 100 ms later.
    tracker.notifyTargetTouch(2, bad, TouchInertia::kPhaseMoved);
    at(100);
    tracker.notifyTargetTouch(2, bad, TouchInertia::kPhaseEnded);
    at(0);
  }
  // Two samples at the same instant as the release: no time, no speed.
  tracker.notifyTargetTouch(4, 1.0f, TouchInertia::kPhaseBegan);
  tracker.notifyTargetTouch(4, 50.0f, TouchInertia::kPhaseMoved);
  tracker.notifyTargetTouch(4, 50.0f, TouchInertia::kPhaseEnded);
  // A pan whose newer sample is older than the older one (the finger rested).
  at(100);
  tracker.notifyPositionTouch(0, 0, TouchInertia::kPhaseBegan);
  // The clock steps back from 100 ms to 50 ms, so the newer sample carries the earlier time.
  at(50);
  tracker.notifyPositionTouch(90, 0, TouchInertia::kPhaseMoved);
  tracker.notifyPositionTouch(90, 0, TouchInertia::kPhaseEnded);
  EXPECT_TRUE(smoother.starts.empty());
}

TEST_F(TouchInertiaTest, StaleSamplesAreDroppedAndScreenScaleFollowsTheViewport) {
  at(0);
  tracker.notifyPositionTouch(1, 1, TouchInertia::kPhaseBegan);
  tracker.notifyTargetTouch(2, 3.0f, TouchInertia::kPhaseBegan);
  // Samples taken at 0 ms survive at 1900 ms and are gone at 2100 ms.
  at(1900);
  tracker.dropStaleSamples();
  EXPECT_EQ(tracker.position().count, 1);
  at(2100);
  tracker.dropStaleSamples();
  EXPECT_EQ(tracker.position().count, 0);
  EXPECT_EQ(tracker.valueTrack(2).count, 0);

  view.viewportWidth = 1024;
  view.viewportHeight = 768;
  tracker.updateScreenScale();
  EXPECT_EQ(tracker.position().minSpeed, 3.0f);
  EXPECT_EQ(tracker.position().maxSpeed, 120.0f);
  tracker.setInitialSpeedFactor(1, 25.0f);
  // Channel 9 is not a channel, so only the channel 1 factor of 25 takes effect.
  tracker.setInitialSpeedFactor(9, 99.0f);
  EXPECT_EQ(tracker.position().speedFactor, 25.0f);
}

}  // namespace
