/*
 * Checks FrameTimer. setFrameRate turns a rate into a whole-millisecond period, and tick turns a
 * raised redraw request into one call of the render-request callback and clears the flags. The
 * callback's argument drops to 0 once three seconds pass without a view change. The fixture gives
 * the timer its own VXRedrawFlags and a fake clock that counts microseconds, as the idle test
 * shows by adding 2,900,000 and then 200,000.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "shared/vxcc/base/callbacks/VXCallbackRegistry.h"
#include "shared/vxcc/base/callbacks/VXCallbackTypes.h"
#include "shared/vxcc/base/callbacks/VXRedrawFlags.h"
#include "shared/vxcc/render/frame/FrameTimer.h"

namespace {

// The callback slot is filled with a plain function, so the reports it records live in a global
// that SetUp clears.
std::vector<int> reports;

void recordReport(int viewChanging) {
  reports.push_back(viewChanging);
}

class FrameTimerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    reports.clear();
    VXCallbackRegistry::instance().set(kRequestRenderSlot, &recordReport);
    timer.setRedrawFlags(flags);
    timer.setClock([this] { return clock; });
  }
  void TearDown() override {
    // Emptying the slot keeps later tests in the process from calling into this file's reports.
    VXCallbackRegistry::instance().set(kRequestRenderSlot, static_cast<VXGenericCallback>(nullptr));
  }

  int64_t clock = 1'000'000;
  VXRedrawFlags flags;
  FrameTimer timer;
};

TEST_F(FrameTimerTest, PeriodIsTheTruncatedFrameTimeAndNeverZero) {
  const struct {
    float rate;
    int64_t milliseconds;
  } cases[] = {{60.0f, 16}, {30.0f, 33}, {0.5f, 2000}, {1000.0f, 1}, {5000.0f, 1}};
  for (const auto& c : cases) {
    EXPECT_TRUE(timer.setFrameRate(c.rate)) << c.rate;
    EXPECT_EQ(timer.period().count(), c.milliseconds) << c.rate;
  }
}

TEST_F(FrameTimerTest, RefusedRatesKeepThePeriod) {
  ASSERT_TRUE(timer.setFrameRate(60.0f));
  for (const float rate : {0.0f, -5.0f, std::nanf(""), -INFINITY}) {
    EXPECT_FALSE(timer.setFrameRate(rate)) << rate;
  }
  // Positive infinity is accepted and floored at 1 ms, and a rate near zero still yields a
  // positive period.
  EXPECT_TRUE(timer.setFrameRate(INFINITY));
  EXPECT_EQ(timer.period().count(), 1);
  EXPECT_TRUE(timer.setFrameRate(1e-30f));
  EXPECT_GT(timer.period().count(), 0);
}

TEST_F(FrameTimerTest, TickFiresOncePerRequest) {
  timer.tick();
  EXPECT_TRUE(reports.empty());
  flags.raise();
  timer.tick();
  timer.tick();
  EXPECT_EQ(reports, std::vector<int>{1});
  EXPECT_FALSE(flags.needsRedraw.load());
  EXPECT_EQ(flags.changeFlags.load(), 0);
}

TEST_F(FrameTimerTest, FrameInProgressKeepsTheRequest) {
  flags.raise();
  timer.setFrameInProgress(true);
  timer.tick();
  EXPECT_TRUE(reports.empty());
  EXPECT_TRUE(flags.needsRedraw.load());
  timer.setFrameInProgress(false);
  timer.tick();
  EXPECT_EQ(reports, std::vector<int>{1});
}

TEST_F(FrameTimerTest, IdleAfterThreeSecondsWithoutViewChange) {
  flags.raise();
  timer.tick();
  clock += 2'900'000;
  flags.requestRedraw();
  timer.tick();
  clock += 200'000;
  flags.raiseAnimationStep();
  timer.tick();
  // An animation step alone does not make the map live again.
  clock += 100'000;
  flags.raiseAnimationStep();
  timer.tick();
  flags.raise();
  timer.tick();
  // Trace: the raise at time 0 reports 1, and so does the request at 2.9 s. At 3.1 s since the
  // raise the animation step reports 0, so the plain request did not count as a view change. A new
  // raise makes the view live again.
  EXPECT_EQ(reports, (std::vector<int>{1, 1, 0, 0, 1}));
}

TEST_F(FrameTimerTest, RestartMakesTheViewLive) {
  clock += 4'000'000;
  flags.requestRedraw();
  timer.tick();
  timer.restart();
  flags.requestRedraw();
  timer.tick();
  // Four seconds with no raise make the first report 0; restart alone is enough for the next one
  // to report 1.
  EXPECT_EQ(reports, (std::vector<int>{0, 1}));
}

}  // namespace
