/*
 * Checks PeriodicThread, which runs its callback on its own thread when its period ends or when it
 * is woken. The tests cover a wake made before start, which must run the callback exactly once
 * under kWakeOnly. They also cover a stop that cuts a ten-minute wait short, stopping twice or
 * before start, and a 5 ms period that must tick repeatedly.
 */
#include "shared/vxcc/base/threads/PeriodicThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

using namespace std::chrono_literals;

TEST(PeriodicThreadTest, WakeBeforeTheThreadWaitsIsNotLost) {
  std::atomic<int> runs{0};
  PeriodicThread thread("test", PeriodicThread::kWakeOnly, [&] { runs.fetch_add(1); });
  // The wake comes before start, yet one run is expected, so the wake must survive until the
  // thread first waits.
  thread.wakeUp();
  ASSERT_TRUE(thread.start());
  for (int wait = 0; wait < 500 && runs.load() == 0; ++wait) {
    std::this_thread::sleep_for(10ms);
  }
  EXPECT_EQ(runs.load(), 1);
  thread.stop();
  EXPECT_FALSE(thread.isRunning());
}

TEST(PeriodicThreadTest, StopEndsALongPeriodAtOnceAndTwiceIsHarmless) {
  // The period is ten minutes and the callback is null. The stop must interrupt that wait, well
  // inside 30 s.
  PeriodicThread thread("test", std::chrono::milliseconds(600000), nullptr);
  ASSERT_TRUE(thread.start());
  const auto started = std::chrono::steady_clock::now();
  thread.stop();
  thread.stop();
  EXPECT_LT(std::chrono::steady_clock::now() - started, 30s);
  EXPECT_TRUE(thread.stopRequested());
}

TEST(PeriodicThreadTest, StopBeforeStartAndPeriodicRuns) {
  PeriodicThread idle("idle", PeriodicThread::kWakeOnly, nullptr);
  idle.stop();
  EXPECT_FALSE(idle.isRunning());

  std::atomic<int> runs{0};
  PeriodicThread ticking("tick", 5ms, [&] { runs.fetch_add(1); });
  ASSERT_TRUE(ticking.start());
  for (int wait = 0; wait < 500 && runs.load() < 3; ++wait) {
    std::this_thread::sleep_for(10ms);
  }
  ticking.stop();
  // The loop waits up to about five seconds for at least three ticks of the 5 ms period.
  EXPECT_GE(runs.load(), 3);
}

}  // namespace
