/*
 * Tests OperationQueue, which runs added operations with at most its width running at once.
 * Operations are added either as a function with an optional completion or as an Operation
 * subclass that overrides main. OverlapMeter measures how many run together, and promises hold one
 * operation running while cancelAll or the queue's destruction acts on the rest. Results are read
 * only after waitUntilAllFinished or the end of the queue's scope.
 */
#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/runloop/OperationQueue.h"

using namespace std::chrono_literals;
using platform::Operation;
using platform::OperationQueue;

namespace {

// Counts how many operations run at the same time and the most it ever saw.
struct OverlapMeter {
  std::atomic<int> now{0};
  std::atomic<int> most{0};

  // compare_exchange_weak reloads seen when it fails, so the loop retries until most is at least
  // inside. A lost race or a spurious failure only repeats the attempt.
  void enter() {
    const int inside = now.fetch_add(1) + 1;
    int seen = most.load();
    while (inside > seen && !most.compare_exchange_weak(seen, inside)) {
    }
  }
  void leave() { now.fetch_sub(1); }
};

// With width 1 the meter's maximum stays at 1, operations finish in the order they were added, and
// count() is 0 once all have finished.
TEST(OperationQueue, WidthOneNeverRunsTwoOperationsAtOnceAndKeepsTheOrder) {
  OperationQueue queue("com.yonderpicks.networkqueue", 1);
  OverlapMeter meter;
  std::mutex mutex;
  std::vector<int> order;
  for (int index = 0; index < 40; ++index) {
    queue.add([&, index] {
      meter.enter();
      std::this_thread::sleep_for(1ms);
      {
        std::lock_guard lock(mutex);
        order.push_back(index);
      }
      meter.leave();
    });
  }
  queue.waitUntilAllFinished();
  EXPECT_EQ(meter.most, 1);
  ASSERT_EQ(order.size(), 40u);
  for (int index = 0; index < 40; ++index) {
    EXPECT_EQ(order[index], index);
  }
  EXPECT_EQ(queue.count(), 0u);
}

// Twelve 10 ms operations on a width-3 queue: at most three may overlap.
TEST(OperationQueue, RunsUpToItsWidthAtOnce) {
  OperationQueue queue("wide", 3);
  OverlapMeter meter;
  for (int index = 0; index < 12; ++index) {
    queue.add([&] {
      meter.enter();
      std::this_thread::sleep_for(10ms);
      meter.leave();
    });
  }
  queue.waitUntilAllFinished();
  EXPECT_LE(meter.most, 3);
  EXPECT_GE(meter.most, 2);  // a wider queue that never overlaps is not wide
}

// The first operation is held running while ten wait behind it. cancelAll marks it cancelled
// without stopping it, so ran ends at 1. All 11 completions still run, including those of the ten
// that never started, and those ten end up both cancelled and finished.
TEST(OperationQueue, CancelAllStopsOperationsNotStartedButStillCompletesThem) {
  OperationQueue queue("cancel", 1);
  std::promise<void> firstStarted;
  std::promise<void> release;
  auto released = release.get_future().share();
  std::atomic<int> ran{0};
  std::atomic<int> completed{0};
  std::atomic<bool> firstSawCancel{false};

  auto first = queue.add(
      [&, released] {
        firstStarted.set_value();
        released.wait();
        ++ran;
      },
      [&] { ++completed; });
  std::vector<std::shared_ptr<Operation>> later;
  for (int index = 0; index < 10; ++index) {
    later.push_back(queue.add([&] { ++ran; }, [&] { ++completed; }));
  }
  ASSERT_EQ(firstStarted.get_future().wait_for(20s), std::future_status::ready);
  queue.cancelAll();
  firstSawCancel = first->isCancelled();
  release.set_value();
  queue.waitUntilAllFinished();

  EXPECT_EQ(ran, 1);  // only the one already running
  EXPECT_EQ(completed, 11);
  EXPECT_TRUE(firstSawCancel);
  for (const auto& operation : later) {
    EXPECT_TRUE(operation->isCancelled());
    EXPECT_TRUE(operation->isFinished());
  }
}

// main polls isCancelled and stops once cancel() is called; the 1,000,000-round cap only bounds
// the loop. The spin on started makes sure the cancel arrives while main is running, not before it
// starts.
TEST(OperationQueue, OperationObjectsCanStopEarlyWhenCancelled) {
  class Polling final : public Operation {
   public:
    std::atomic<bool> started{false};
    std::atomic<int> rounds{0};

   protected:
    void main() override {
      started = true;
      while (!isCancelled() && rounds < 1'000'000) {
        ++rounds;
        std::this_thread::sleep_for(100us);
      }
    }
  };
  OperationQueue queue("polling", 1);
  auto operation = std::make_shared<Polling>();
  queue.add(operation);
  while (!operation->started) {
    std::this_thread::yield();
  }
  operation->cancel();
  queue.waitUntilAllFinished();
  EXPECT_TRUE(operation->isFinished());
  EXPECT_LT(operation->rounds, 1'000'000);
}

// Destroying the queue at the end of the block waits for the running operation, so runningFinished
// is true afterwards, and the five waiting operations are cancelled without running.
TEST(OperationQueue, DestroyingTheQueueCancelsWaitingOperationsAndWaitsForRunning) {
  std::atomic<int> ran{0};
  std::atomic<bool> runningFinished{false};
  {
    std::promise<void> started;
    auto startedFuture = started.get_future();
    OperationQueue queue("short-lived", 1);
    queue.add([&] {
      started.set_value();
      std::this_thread::sleep_for(20ms);
      runningFinished = true;
    });
    for (int index = 0; index < 5; ++index) {
      queue.add([&] { ++ran; });
    }
    ASSERT_EQ(startedFuture.wait_for(20s), std::future_status::ready);
  }
  EXPECT_TRUE(runningFinished);
  EXPECT_EQ(ran, 0);
}

}  // namespace
