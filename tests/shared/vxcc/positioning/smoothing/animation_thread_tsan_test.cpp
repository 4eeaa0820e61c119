// The animation thread and the animated camera functions of the flat interface, on a
// started engine over a scratch folder (no map): each test starts the one engine of its
// process; ctest runs each in its own.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "shared/vxcc/base/callbacks/VXCallbackRegistry.h"
#include "shared/vxcc/base/callbacks/VXCallbackTypes.h"
#include "shared/vxcc/base/callbacks/VXRedrawFlags.h"
#include "shared/vxcc/base/projection/Mercator.h"
#include "shared/vxcc/interface/view/VXAnimationInterface.h"
#include "shared/vxcc/interface/view/VXCameraInterface.h"
#include "shared/vxcc/positioning/smoothing/AnimationThread.h"
#include "shared/vxcc/render/MapRenderer.h"
#include "shared/vxcc/state/VXEngineState.h"
#include "shared/vxcc/state/VXInitParameters.h"
#include "shared/vxcc/view/VXViewState.h"
#include "tests/shared/vxcc/interface/ScratchEngineTest.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Guards finished, which the finished-animation callback fills from whatever thread runs it while
// the test reads it.
std::mutex finishedLock;
std::vector<std::pair<int, bool>> finished;
void recordFinished(int channel, bool inertia) {
  std::lock_guard guard(finishedLock);
  finished.emplace_back(channel, inertia);
}
// Returns a copy taken under the lock, so the test compares a snapshot rather than the live
// vector.
std::vector<std::pair<int, bool>> finishedSoFar() {
  std::lock_guard guard(finishedLock);
  return finished;
}

class AnimationThreadTest : public ScratchEngineTest {
 protected:
  // Starts the engine on a scratch folder and sets a 320 by 480 viewport at zoom 15 over a fixed
  // centre. It then registers the finished callback and fetches the animation thread record that
  // the interface animates.
  void start() {
    ScratchEngineTest::start();
    // If the base start failed fatally, this returns here, so no setup runs on an engine that did
    // not start.
    if (HasFatalFailure()) {
      return;
    }
    view().viewportWidth = 320;
    view().viewportHeight = 480;
    VX_SetZoom(15.0f, 0, 0);
    VX_SetViewPosition(7.4246, 43.7384, 0, 0);
    VXCallbackRegistry::instance().set(kAnimationsFinishedSlot, &recordFinished);
    record = mapViewAnimationRecord();
    ASSERT_NE(record, nullptr);
  }
  static VXViewState& view() { return *VXEngineState::instance().viewState; }
  static VXRedrawFlags& redraw() { return VXRedrawFlags::instance(); }
  // The frame timer keeps the requests while it thinks a frame is being drawn.
  static void holdRedraws() {
    VXEngineState::instance().renderer->frameTimer().setFrameInProgress(true);
    // The flag is cleared after a frame is marked in progress, so a later true shows a new
    // request.
    redraw().needsRedraw.store(false);
  }
  // Waits until the smoother is idle; the view is then read after its last step.
  bool waitIdle(std::chrono::milliseconds limit = 10s) {
    // Polls every 5 ms; false means the smoother was still animating when the limit ran out.
    const auto end = Clock::now() + limit;
    while (record->smoother.isAnimating()) {
      if (Clock::now() > end) {
        return false;
      }
      std::this_thread::sleep_for(5ms);
    }
    return true;
  }

  // Set by start and null until then.
  AnimationThread* record = nullptr;
};

TEST_F(AnimationThreadTest, AnimatedZoomReachesItsTargetWhenItsTimeIsUp) {
  start();
  ASSERT_TRUE(record->ticking());
  const auto begin = Clock::now();
  // The zoom animates on channel 2 over 300 ms.
  VX_SetZoom(16.0f, 1, 300);
  ASSERT_TRUE(record->smoother.isChannelAnimating(2));
  ASSERT_TRUE(waitIdle());
  // The target zoom is reached only once the full duration has passed.
  EXPECT_GE(Clock::now() - begin, 300ms);
  EXPECT_EQ(VX_GetZoom(), 16.0f);
  // There is one report, for channel 2, with its inertia flag false.
  EXPECT_EQ(finishedSoFar(), (std::vector<std::pair<int, bool>>{{2, false}}));

  VX_ZoomOut(1.0f, 1, 200);
  ASSERT_TRUE(waitIdle());
  // Zooming out by 1 from 16 comes back to 15.
  EXPECT_EQ(VX_GetZoom(), 15.0f);
}

TEST_F(AnimationThreadTest, AnimatedAngleAndCentreArriveOnTime) {
  start();
  const auto begin = Clock::now();
  VX_SetAngle(90.0f, 1, 500);
  VX_SetViewPosition(7.43, 43.74, 1, 400);
  // The angle runs on channel 1 and the centre on channel 4, at the same time.
  ASSERT_TRUE(record->smoother.isChannelAnimating(1));
  ASSERT_TRUE(record->smoother.isChannelAnimating(4));
  ASSERT_TRUE(waitIdle());
  // The longer of the two, 500 ms, sets the least time the wait can take.
  EXPECT_GE(Clock::now() - begin, 500ms);
  EXPECT_EQ(VX_GetAngle(), 90.0f);
  const vec2<double> target = gpsToMercator(7.43, 43.74);
  EXPECT_EQ(view().centerX, target.x);
  EXPECT_EQ(view().centerY, target.y);
  // Channel 1 is listed before channel 4 even though the centre's 400 ms is shorter than the
  // angle's 500 ms.
  EXPECT_EQ(finishedSoFar(), (std::vector<std::pair<int, bool>>{{1, false}, {4, false}}));
}

TEST_F(AnimationThreadTest, ZoomInAtKeepsThePointUnderTheFingerAndTheCentreQuiet) {
  start();
  // Stepped by hand, so every step can be looked at.
  record->stop();
  double fixedX = 0.0;
  double fixedY = 0.0;
  // A nonzero result means the screen point converted; fixedX and fixedY are the map point under
  // (100, 200).
  ASSERT_NE(view().screenToMercator(100.0, 200.0, 0, fixedX, fixedY), 0);
  // The point keeps its screen offset from the centre (in double precision; the
  // conversion itself rounds to floats).
  const double offsetX = (fixedX - view().centerX) * view().scale;
  const double offsetY = (fixedY - view().centerY) * view().scale;
  // Zooms in by 1 around (100, 200) over 200 ms.
  VX_ZoomInAt(100.0, 200.0, 1.0f, 1, 200);
  int steps = 0;
  while (record->smoother.isAnimating() && steps < 100) {
    std::this_thread::sleep_for(std::chrono::milliseconds(AnimationThread::kPeriodMs));
    record->tick();
    ++steps;
    // After each tick, the centre plus the old screen offset, rescaled to the new scale, must land
    // within 1 unit of the fixed point.
    EXPECT_NEAR(view().centerX + offsetX / view().scale, fixedX, 1.0) << "step " << steps;
    EXPECT_NEAR(view().centerY + offsetY / view().scale, fixedY, 1.0) << "step " << steps;
  }
  // At least three manual ticks fit into 200 ms, with a sleep of one period before each.
  EXPECT_GE(steps, 3);
  double x = 0.0;
  double y = 0.0;
  view().screenToMercator(100.0, 200.0, 0, x, y);
  EXPECT_NEAR(x, fixedX, 2.0);
  EXPECT_NEAR(y, fixedY, 2.0);
  EXPECT_EQ(VX_GetZoom(), 16.0f);
  EXPECT_EQ(finishedSoFar(), (std::vector<std::pair<int, bool>>{{2, false}}));
}

TEST_F(AnimationThreadTest, AnimatedCentreOnPositionEasesBothChannelsOnce) {
  start();
  record->stop();
  // No position yet: nothing moves.
  VX_CenterOnPosition(16.0f, 1, 300);
  EXPECT_FALSE(record->smoother.isAnimating());
  const vec2<double> marker = gpsToMercator(7.42, 43.735);
  // Placing the marker gives VX_CenterOnPosition a target: the Mercator point of these
  // coordinates.
  VXEngineState::instance().renderer->setCCPPositionMercator(marker.x, marker.y, 0);
  VX_CenterOnPosition(16.0f, 1, 300);
  // While easing, each channel holds two easing curves; once done it falls back to the single 0.
  EXPECT_EQ(record->smoother.track(1).easingCurves, (std::vector<int>{0, 5}));
  EXPECT_EQ(record->smoother.track(2).easingCurves, (std::vector<int>{0, 4}));
  // Ticked by hand, for at most 20 periods.
  for (int i = 0; i < 20 && record->smoother.isAnimating(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(AnimationThread::kPeriodMs));
    record->tick();
  }
  EXPECT_FALSE(record->smoother.isAnimating());
  double x = 0.0;
  double y = 0.0;
  VXEngineState::instance().renderer->getViewCenterMercator(x, y);
  // The view centre ends exactly on the marker.
  EXPECT_EQ(x, marker.x);
  EXPECT_EQ(y, marker.y);
  EXPECT_EQ(VX_GetZoom(), 16.0f);
  EXPECT_EQ(record->smoother.track(1).easingCurves, std::vector<int>{0});
  EXPECT_EQ(record->smoother.track(2).easingCurves, std::vector<int>{0});
}

TEST_F(AnimationThreadTest, BadTargetsThroughTheInterfaceChangeNothing) {
  start();
  const double centerX = view().centerX;
  const double centerY = view().centerY;
  const float nan = std::nanf("");
  const float inf = INFINITY;
  // NaN and infinite zooms, angles, coordinates, focus point and zoom step are all passed in, one
  // of them with a -1 duration as well.
  VX_SetZoom(nan, 1, 300);
  VX_SetZoom(inf, 1, -1);
  VX_SetAngle(nan, 1, 300);
  VX_SetAngle(-inf, 1, 300);
  VX_SetViewPosition(inf, 43.0, 1, 300);
  VX_SetViewPosition(7.0, -inf, 1, 300);
  VX_ZoomInAt(nan, 10.0, 1.0f, 1, 300);
  VX_ZoomOut(inf, 1, 300);
  EXPECT_FALSE(record->smoother.isAnimating());
  // Gives the running thread time to act on anything that got through.
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(VX_GetZoom(), 15.0f);
  EXPECT_EQ(VX_GetAngle(), 0.0f);
  EXPECT_EQ(view().centerX, centerX);
  EXPECT_EQ(view().centerY, centerY);
}

TEST_F(AnimationThreadTest, TicksEveryPeriodRaisingRedrawsOnlyWhileSomethingMoves) {
  start();
  holdRedraws();
  // With the frame held and nothing moving, 150 ms of ticks raise no request.
  std::this_thread::sleep_for(150ms);
  EXPECT_FALSE(redraw().needsRedraw.load()) << "an idle smoother asks for no frame";

  VX_SetZoom(16.0f, 1, 300);
  std::this_thread::sleep_for(100ms);
  EXPECT_TRUE(redraw().needsRedraw.load());
  ASSERT_TRUE(waitIdle());
  // The tick that ended the animation raised the flags once more; after it, none.
  std::this_thread::sleep_for(2 * std::chrono::milliseconds(AnimationThread::kPeriodMs));
  // Cleared after the last tick's request, so any raise in the next 150 ms would have to come from
  // an idle tick.
  redraw().needsRedraw.store(false);
  std::this_thread::sleep_for(150ms);
  EXPECT_FALSE(redraw().needsRedraw.load());
}

// The ticks, observed through the record's clock: every tick reads it on the animation
// thread (the stale-sample drop at least).
TEST(AnimationThreadTickTest, TicksArePeriodsApartAndStopWithTheRecord) {
  // A renderer built from only the parameters and a view; its zoom starts at 10.
  VXViewState view;
  VXInitParameters parameters;
  MapRenderer* renderer =
      MapRenderer::construct(parameters, nullptr, nullptr, nullptr, &view, nullptr, nullptr);
  renderer->setZoom(10.0f);
  std::mutex lock;
  std::vector<int64_t> readings;
  const std::thread::id testThread = std::this_thread::get_id();
  // The clock handed to the record. It logs only calls from threads other than the test thread,
  // which here means the animation thread.
  auto clock = [&]() -> int64_t {
    const int64_t now =
        std::chrono::duration_cast<std::chrono::microseconds>(Clock::now().time_since_epoch())
            .count();
    if (std::this_thread::get_id() != testThread) {
      std::lock_guard guard(lock);
      readings.push_back(now);
    }
    return now;
  };
  std::size_t readingsAtStop = 0;
  {
    AnimationThread record(view, renderer, clock);
    ASSERT_TRUE(record.ticking());
    // Zoom to 12 over 200 ms; after 400 ms the zoom has arrived.
    record.smoother.animateZoom(12.0f, 200);
    std::this_thread::sleep_for(400ms);
    record.stop();
    EXPECT_FALSE(record.ticking());
    EXPECT_EQ(view.zoom, 12.0f);
    std::lock_guard guard(lock);
    readingsAtStop = readings.size();
  }
  // This wait comes after the record is destroyed: no reading may arrive once stop has returned.
  std::this_thread::sleep_for(100ms);
  std::lock_guard guard(lock);
  EXPECT_EQ(readings.size(), readingsAtStop);
  // The thread sleeps a whole period after each tick: a pause of more than 20 ms between
  // two readings starts the next tick, and no pause is shorter than the period.
  std::size_t ticks = readings.empty() ? 0 : 1;
  for (std::size_t i = 1; i < readings.size(); ++i) {
    const int64_t pause = readings[i] - readings[i - 1];
    // The 20 ms split assumes that readings within one tick lie closer together than that and that
    // the period is longer.
    if (pause > 20000) {
      ++ticks;
      EXPECT_GE(pause, AnimationThread::kPeriodMs * 1000 - 1000) << i;
    }
  }
  // In 400 ms there are at least six ticks and at most one per period plus one.
  EXPECT_GE(ticks, 6u);
  EXPECT_LE(ticks, 400u / AnimationThread::kPeriodMs + 1);
  // The renderer was made by construct and is freed by destroy, after the record that used it is
  // gone.
  MapRenderer::destroy(renderer);
}

TEST_F(AnimationThreadTest, AnimateCallsFromTwoThreadsWhileTheThreadTicks) {
  start();
  std::atomic<bool> go{false};
  // Each caller spins until go and then makes 200 calls. pick = (i + seed) % 5 chooses zoom,
  // angle, centre, stop or notify. Seed 3 shifts the second thread, so the two threads make
  // different calls at the same i.
  auto caller = [&](int seed) {
    while (!go.load()) {
      std::this_thread::yield();
    }
    for (int i = 0; i < 200; ++i) {
      const int pick = (i + seed) % 5;
      if (pick == 0) {
        VX_SetZoom(14.0f + static_cast<float>((i + seed) % 4), 1, 50 + i % 3 * 50);
      } else if (pick == 1) {
        VX_SetAngle(static_cast<float>((i * 37 + seed) % 360), 1, i % 2 == 0 ? 100 : -1);
      } else if (pick == 2) {
        VX_SetViewPosition(7.42 + 0.001 * (i % 7), 43.73 + 0.001 * (i % 5), 1, 80);
      } else if (pick == 3) {
        // Stops by masks 1, 2, 4 and 8 in turn.
        VX_StopAnimation(1 << (i % 4));
      } else {
        VX_DisableAnimationNotify(2, i % 3);
      }
      if (i % 10 == 0) {
        std::this_thread::sleep_for(3ms);
      }
    }
  };
  std::thread first(caller, 0);
  std::thread second(caller, 3);
  go.store(true);
  first.join();
  second.join();
  // The engine stops the thread with itself, animating or not.
  VX_SetZoom(10.0f, 1, 5000);
  EXPECT_TRUE(VX_Finalize());
  // Finalize succeeds and clears the engine's matcher.
  EXPECT_EQ(VXEngineState::instance().matcher, nullptr);
}

}  // namespace
