/*
 * Tests MainLoop, the pump that runs main-queue tasks on the thread bound by bindToCurrentThread.
 * The fixture binds the test thread before each test. Workers post to mainQueue, and nothing runs
 * until the test calls runOnce, runFor or runUntil on that thread. The checks cover which thread
 * runs tasks, how much a single pass runs, timeouts, refusals from other threads, sync with
 * exceptions, nested pumping, the wake hook and the next scheduled time.
 */
#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/runloop/Dispatch.h"
#include "platform/runloop/MainLoop.h"

using namespace std::chrono_literals;
using platform::Clock;
using platform::MainLoop;

namespace {

class MainLoopTest : public ::testing::Test {
 protected:
  // Binding in SetUp makes the thread running each test the main thread for isMainThread and for
  // every pumping call.
  void SetUp() override { MainLoop::bindToCurrentThread(); }
};

TEST_F(MainLoopTest, TaskFromWorkerRunsOnlyWhenPumpedAndOnTheMainThread) {
  std::atomic<bool> ran{false};
  std::atomic<bool> onMain{false};
  std::thread::id ranOn;
  std::thread worker([&] {
    platform::mainQueue().async([&] {
      ranOn = std::this_thread::get_id();
      onMain = MainLoop::isMainThread();
      ran = true;
    });
  });
  worker.join();

  // Queued, but nobody pumps: it must not run by itself.
  std::this_thread::sleep_for(30ms);
  // The worker has been joined, so the task is already queued; 30 ms without pumping must leave it
  // unrun.
  EXPECT_FALSE(ran);

  EXPECT_TRUE(MainLoop::runUntil([&] { return ran.load(); }, 20s));
  EXPECT_EQ(ranOn, std::this_thread::get_id());
  EXPECT_TRUE(onMain);
}

TEST_F(MainLoopTest, RunOnceRunsOnlyTasksAlreadyQueued) {
  // A task that queues itself again must not keep one pass going for ever.
  int runs = 0;
  std::function<void()> requeue = [&] {
    if (++runs < 3) {
      platform::mainQueue().async(requeue);
    }
  };
  platform::mainQueue().async(requeue);
  // runOnce returns how many tasks it ran, which is 1 each time because the copy requeued during a
  // pass waits for the next pass. After the third run nothing is requeued, so the fourth pass
  // returns 0.
  EXPECT_EQ(MainLoop::runOnce(), 1u);
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(MainLoop::runOnce(), 1u);
  EXPECT_EQ(MainLoop::runOnce(), 1u);
  EXPECT_EQ(MainLoop::runOnce(), 0u);
  EXPECT_EQ(runs, 3);
}

// With a predicate that never holds, runUntil returns false, but only after the full 40 ms.
TEST_F(MainLoopTest, RunUntilGivesUpAtTheTimeout) {
  const auto start = Clock::now();
  EXPECT_FALSE(MainLoop::runUntil([] { return false; }, 40ms));
  EXPECT_GE(Clock::now() - start, 40ms);
}

// runFor keeps pumping for its whole duration instead of returning once the queue is empty: all
// five tasks run and at least 20 ms pass.
TEST_F(MainLoopTest, RunForRunsWhatIsQueuedAndReturnsAfterItsTime) {
  std::atomic<int> runs{0};
  std::thread worker([&] {
    for (int index = 0; index < 5; ++index) {
      platform::mainQueue().async([&] { ++runs; });
    }
  });
  worker.join();
  const auto start = Clock::now();
  MainLoop::runFor(20ms);
  EXPECT_GE(Clock::now() - start, 20ms);
  EXPECT_EQ(runs, 5);
}

// bindToCurrentThread, runOnce and runUntil each throw std::logic_error from a thread other than
// the bound one, and the refused bind leaves the test thread as the main thread.
TEST_F(MainLoopTest, PumpingOrBindingFromAnotherThreadIsRefused) {
  std::atomic<int> refused{0};
  std::thread other([&] {
    try {
      MainLoop::bindToCurrentThread();
    } catch (const std::logic_error&) {
      ++refused;
    }
    try {
      MainLoop::runOnce();
    } catch (const std::logic_error&) {
      ++refused;
    }
    try {
      MainLoop::runUntil([] { return true; }, 1ms);
    } catch (const std::logic_error&) {
      ++refused;
    }
  });
  other.join();
  EXPECT_EQ(refused, 3);
  EXPECT_TRUE(MainLoop::isMainThread());
}

// Both of the worker's syncs block until runUntil pumps. The first sets value, which the join
// makes visible, and the exception from the second is rethrown on the worker.
TEST_F(MainLoopTest, SyncFromWorkerWaitsForThePumpAndRethrows) {
  std::atomic<bool> finished{false};
  std::atomic<bool> rethrown{false};
  int value = 0;
  std::thread worker([&] {
    platform::mainQueue().sync([&] { value = 42; });
    try {
      platform::mainQueue().sync([] { throw std::runtime_error("main says no"); });
    } catch (const std::runtime_error&) {
      rethrown = true;
    }
    finished = true;
  });
  EXPECT_TRUE(MainLoop::runUntil([&] { return finished.load(); }, 20s));
  worker.join();
  EXPECT_EQ(value, 42);
  EXPECT_TRUE(rethrown);
}

// On the main thread, sync runs its function at once without a pump, and the main queue counts as
// current there.
TEST_F(MainLoopTest, SyncOnTheMainThreadRunsInPlace) {
  bool ran = false;
  platform::mainQueue().sync([&] { ran = true; });
  EXPECT_TRUE(ran);
  EXPECT_TRUE(platform::mainQueue().isCurrent());
}

// The outer pass must skip the tasks the nested runOnce already ran, so each number appears only
// once and 4 comes after 5.
TEST_F(MainLoopTest, NestedPumpingKeepsTheOrder) {
  std::vector<int> order;
  auto& main = platform::mainQueue();
  main.async([&] {
    order.push_back(1);
    MainLoop::runOnce();  // runs 2, 3 and 5, all queued before this pass
    order.push_back(4);
  });
  main.async([&] { order.push_back(2); });
  main.async([&] { order.push_back(3); });
  main.async([&] { order.push_back(5); });
  MainLoop::runUntil([&] { return order.size() == 5; }, 20s);
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3, 5, 4}));
}

// In this test the hook runs off the main thread once for a task posted by a worker (wakes 1) and
// once for a delayed task coming due (wakes 2). After the hook is cleared with nullptr, posting
// and pumping leave the count unchanged.
TEST_F(MainLoopTest, WakeHookRunsOnThePostingThreadForEveryTaskAndDelayedTask) {
  std::atomic<int> wakes{0};
  std::atomic<bool> offMain{true};
  MainLoop::setWakeHook([&] {
    if (MainLoop::isMainThread()) {
      offMain = false;
    }
    ++wakes;
  });
  std::thread worker([] { platform::mainQueue().async([] {}); });
  worker.join();
  EXPECT_EQ(wakes.load(), 1);
  std::atomic<bool> fired{false};
  std::thread timerOwner([&] { platform::mainQueue().after(5ms, [&] { fired = true; }); });
  timerOwner.join();
  // The timer thread calls the hook after it queued the task, so the task can run first.
  EXPECT_TRUE(MainLoop::runUntil([&] { return fired.load() && wakes.load() >= 2; }, 20s));
  EXPECT_EQ(wakes.load(), 2);
  EXPECT_TRUE(offMain);
  MainLoop::setWakeHook(nullptr);
  platform::mainQueue().async([] {});
  MainLoop::runOnce();
  EXPECT_EQ(wakes.load(), 2);
}

// nextScheduledTask is empty while nothing is delayed. It then reports the 200 ms main-queue task,
// not the global queue's 10 ms one, and moves on to the 5 s task once that one has run. The 1 s
// bound leaves slack for a slow machine.
TEST_F(MainLoopTest, NextScheduledTaskIsTheEarliestOfTheMainQueueOnly) {
  EXPECT_FALSE(MainLoop::nextScheduledTask().has_value());
  const auto start = Clock::now();
  bool ran = false;
  platform::mainQueue().after(200ms, [&] { ran = true; });
  platform::mainQueue().after(5s, [] {});
  platform::globalQueue().after(10ms, [] {});
  const auto next = MainLoop::nextScheduledTask();
  ASSERT_TRUE(next.has_value());
  EXPECT_GE(*next, start + 200ms);
  EXPECT_LT(*next, start + 1s);
  EXPECT_TRUE(MainLoop::runUntil([&] { return ran; }, 20s));
  const auto later = MainLoop::nextScheduledTask();
  ASSERT_TRUE(later.has_value());
  EXPECT_GE(*later, start + 5s);
}

}  // namespace
