/*
 * Checks, on a thread bound as the main loop, that one-shot and repeating timers fire on that
 * thread and not before their delay. It also checks that they stop when cancelled, destroyed or
 * assigned over, skip missed ticks instead of bursting, and refuse a zero interval. For the
 * display ticker, it checks that it ticks only while resumed and never faster than its refresh
 * interval. Timer actions run only inside the test's own runUntil, runFor or runOnce calls, and
 * each extra runFor after a condition holds gives stray firings time to show.
 */
#include <chrono>
#include <stdexcept>
#include <vector>

#include <gtest/gtest.h>

#include "platform/runloop/DisplayTicker.h"
#include "platform/runloop/MainLoop.h"
#include "platform/runloop/Timer.h"

using namespace std::chrono_literals;
using platform::Clock;
using platform::DisplayTicker;
using platform::MainLoop;
using platform::Timer;

namespace {

class TimerTest : public ::testing::Test {
 protected:
  // Binding before each test makes this thread the main thread, so isMainThread inside an action
  // reports true and the loop the tests pump is the one timers post to.
  void SetUp() override { MainLoop::bindToCurrentThread(); }
};

TEST_F(TimerTest, OneShotFiresOnceOnTheMainThreadNotEarly) {
  int fired = 0;
  bool onMain = false;
  const auto start = Clock::now();
  Clock::time_point firedAt;
  Timer timer = Timer::once(30ms, [&] {
    ++fired;
    onMain = MainLoop::isMainThread();
    firedAt = Clock::now();
  });
  EXPECT_TRUE(timer.isActive());
  // runUntil returns false if the 20 s limit passes first; ASSERT ends the test there instead of
  // checking a timer that never fired.
  ASSERT_TRUE(MainLoop::runUntil([&] { return fired > 0; }, 20s));
  // Another 50 ms of pumping lets a second firing of the one-shot show up as fired == 2.
  MainLoop::runFor(50ms);
  EXPECT_EQ(fired, 1);
  EXPECT_TRUE(onMain);
  // The action stamps its own time, so the check measures from before once() to the firing itself,
  // not to runUntil's return.
  EXPECT_GE(firedAt - start, 30ms);
  EXPECT_FALSE(timer.isActive());
}

TEST_F(TimerTest, RepeatingFiresUntilCancelledFromItsOwnAction) {
  int fired = 0;
  // Declared empty first so the action can capture it by reference and cancel it from inside its
  // fourth run.
  Timer timer;
  timer = Timer::repeating(5ms, [&] {
    if (++fired == 4) {
      timer.cancel();
    }
  });
  ASSERT_TRUE(MainLoop::runUntil([&] { return fired == 4; }, 20s));
  // 40 ms covers eight more 5 ms intervals, so a cancel that did not hold would push fired past 4.
  MainLoop::runFor(40ms);
  EXPECT_EQ(fired, 4);
  EXPECT_FALSE(timer.isActive());
}

TEST_F(TimerTest, CancelledOrDestroyedTimersNeverFire) {
  int fired = 0;
  Timer cancelled = Timer::once(10ms, [&] { ++fired; });
  cancelled.cancel();
  {
    // Leaves scope at once, so destruction alone must stop it before its first 5 ms interval.
    Timer dropped = Timer::repeating(5ms, [&] { ++fired; });
  }
  Timer replaced = Timer::once(10ms, [&] { ++fired; });
  // Assigning over replaced drops the first action; only the +100 action may run, and any stray
  // firing leaves fired above 100.
  replaced = Timer::once(10ms, [&] { fired += 100; });
  // The replacement fires after the others were due; give strays a while longer.
  ASSERT_TRUE(MainLoop::runUntil([&] { return fired >= 100; }, 20s));
  MainLoop::runFor(30ms);
  EXPECT_EQ(fired, 100);
}

TEST_F(TimerTest, RepeatingSkipsTicksMissedWhileTheLoopWasBusy) {
  int fired = 0;
  Timer timer = Timer::repeating(10ms, [&] { ++fired; });
  // Nobody pumps for ten intervals; the loop must not then fire ten times in a row.
  std::this_thread::sleep_for(100ms);
  // Ten ticks are overdue when this 5 ms pump begins, yet at most two firings are allowed.
  MainLoop::runFor(5ms);
  EXPECT_LE(fired, 2);
}

TEST_F(TimerTest, RepeatingRefusesANonPositiveInterval) {
  EXPECT_THROW((void)Timer::repeating(0ms, [] {}), std::invalid_argument);
}

TEST_F(TimerTest, DisplayTickerTicksAtTheRefreshRateOnlyWhileResumed) {
  std::vector<Clock::time_point> frames;
  DisplayTicker ticker([&](Clock::time_point frame) { frames.push_back(frame); });
  EXPECT_TRUE(ticker.isPaused());
  MainLoop::runFor(50ms);
  EXPECT_TRUE(frames.empty());

  ticker.resume();
  ticker.resume();  // a second resume must not double the rate
  MainLoop::runFor(1s);
  ticker.pause();
  const size_t ticks = frames.size();
  // 60 frames are due in a second; allow a loaded machine to miss many, but never
  // tick faster than the display.
  EXPECT_GE(ticks, 15u);
  // One second at the refresh rate gives 60 frames; 61 allows one extra at an edge of the window.
  EXPECT_LE(ticks, 61u);
  for (size_t index = 1; index < frames.size(); ++index) {
    // The frame times passed to the callback must be at least one refresh interval apart.
    EXPECT_GE(frames[index] - frames[index - 1], DisplayTicker::kRefreshInterval);
  }

  MainLoop::runFor(50ms);
  EXPECT_EQ(frames.size(), ticks);
  EXPECT_TRUE(ticker.isPaused());
}

TEST_F(TimerTest, DisplayTickerCanBePausedFromItsOwnFrame) {
  int frames = 0;
  // Set only after construction, because the callback is built before the ticker it pauses exists.
  DisplayTicker* self = nullptr;
  DisplayTicker ticker([&](Clock::time_point) {
    ++frames;
    self->pause();
  });
  self = &ticker;
  ticker.resume();
  ASSERT_TRUE(MainLoop::runUntil([&] { return frames == 1; }, 20s));
  // The first frame paused the ticker, so 50 ms more pumping must add no frame.
  MainLoop::runFor(50ms);
  EXPECT_EQ(frames, 1);
  // A ticker paused from its own frame can be resumed and ticks again.
  ticker.resume();
  MainLoop::runUntil([&] { return frames == 2; }, 20s);
  EXPECT_EQ(frames, 2);
}

}  // namespace
