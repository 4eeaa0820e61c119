/*
 * Tests the dispatch queues: serial queues from SerialQueue::create, which may target a global
 * queue or the main queue; the concurrent global queues; and the delayed after and at scheduling
 * that every kind of queue offers. Main-queue tasks run only when the test thread pumps MainLoop,
 * so those tests bind the loop to the test thread and call runUntil. Results come back through
 * promises, atomics, or vectors protected by serial order. await caps each wait at 20 seconds, so
 * a stuck queue fails the test instead of hanging it.
 */
#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/runloop/Dispatch.h"
#include "platform/runloop/MainLoop.h"
#include "platform/runloop/SerialQueue.h"

using namespace std::chrono_literals;
using platform::Clock;
using platform::MainLoop;
using platform::QueuePriority;
using platform::SerialQueue;

namespace {

// Waits for the future without hanging the test run when the queue never gets to it.
template <typename T>
T await(std::future<T>& future) {
  // The exception fails the current test, since gtest catches exceptions thrown from a test body.
  if (future.wait_for(20s) != std::future_status::ready) {
    throw std::runtime_error("timed out waiting for the queue");
  }
  return future.get();
}

// Eight threads each post 2000 tasks. inside counts tasks running at once, so any increment that
// finds it non-zero marks an overlap. Tasks from different threads may interleave, but each
// thread's indices must arrive as 0 to 1999 in order.
TEST(SerialQueue, RunsTasksFromManyThreadsOneAtATimeInEachThreadsOrder) {
  constexpr int kThreads = 8;
  constexpr int kTasksPerThread = 2000;
  auto queue =
      SerialQueue::create("com.ypk.downloadqueue", platform::globalQueue(QueuePriority::Low));

  std::atomic<int> inside{0};
  std::atomic<bool> overlapped{false};
  // Written only by the queue's tasks: the serial guarantee is what makes this safe,
  // and ThreadSanitizer checks it.
  std::vector<std::vector<int>> seen(kThreads);

  std::vector<std::thread> posters;
  for (int thread = 0; thread < kThreads; ++thread) {
    posters.emplace_back([&, thread] {
      for (int index = 0; index < kTasksPerThread; ++index) {
        queue->async([&, thread, index] {
          if (inside.fetch_add(1) != 0) {
            overlapped = true;
          }
          seen[thread].push_back(index);
          inside.fetch_sub(1);
        });
      }
    });
  }
  for (auto& poster : posters) {
    poster.join();
  }
  // The empty sync returns only after every task queued before it has run, which lets the checks
  // below read seen without a lock.
  queue->sync([] {});

  EXPECT_FALSE(overlapped);
  for (int thread = 0; thread < kThreads; ++thread) {
    ASSERT_EQ(seen[thread].size(), static_cast<size_t>(kTasksPerThread));
    for (int index = 0; index < kTasksPerThread; ++index) {
      ASSERT_EQ(seen[thread][index], index) << "thread " << thread;
    }
  }
}

// Task 1 blocks until released, so the sync from the other thread has to wait behind it. The 20 ms
// sleep lets the syncer queue before the release. The order 1, 2, 3 also shows that sync runs its
// function as current on the queue and that the later async comes after it.
TEST(SerialQueue, SyncWaitsForEarlierTasksAndHoldsLaterOnesBack) {
  auto queue = SerialQueue::create("sync.order");
  std::vector<int> order;
  std::promise<void> release;
  auto released = release.get_future().share();
  queue->async([&, released] {
    released.wait();
    order.push_back(1);
  });

  std::thread syncer([&] {
    queue->sync([&] {
      order.push_back(2);
      EXPECT_TRUE(queue->isCurrent());
    });
    // Queued after sync returned, so it must come after the sync's function.
    queue->async([&] { order.push_back(3); });
  });
  std::this_thread::sleep_for(20ms);
  release.set_value();
  syncer.join();
  // Waits for task 3 before order is read.
  queue->sync([] {});

  EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
}

// An exception thrown inside sync must reach the caller and leave the queue able to run later
// tasks.
TEST(SerialQueue, SyncRethrowsAndLeavesTheQueueUsable) {
  auto queue = SerialQueue::create("sync.throw");
  EXPECT_THROW(queue->sync([] { throw std::runtime_error("no"); }), std::runtime_error);

  std::promise<int> ran;
  auto result = ran.get_future();
  queue->async([&] { ran.set_value(7); });
  EXPECT_EQ(await(result), 7);
}

// A sync from inside one of the queue's own tasks runs its function on the spot, giving 1, 2, 3.
// Waiting its turn would deadlock, because the outer task is holding the queue.
TEST(SerialQueue, SyncFromItsOwnTaskRunsInPlace) {
  auto queue = SerialQueue::create("sync.self");
  std::promise<std::vector<int>> done;
  auto result = done.get_future();
  queue->async([&] {
    std::vector<int> order{1};
    queue->sync([&] { order.push_back(2); });
    order.push_back(3);
    done.set_value(order);
  });
  EXPECT_EQ(await(result), (std::vector<int>{1, 2, 3}));
}

// The handle goes out of scope before the delayed task is due; the task must still run 20 ms
// later, so pending work keeps the queue alive.
TEST(SerialQueue, StaysAliveWhilePendingTasksRemain) {
  std::promise<std::string> ran;
  auto result = ran.get_future();
  {
    auto queue = SerialQueue::create("dropped.handle");
    queue->after(20ms, [&] { ran.set_value("delayed"); });
  }
  EXPECT_EQ(await(result), "delayed");
}

// The worker's sync is still pending after 20 ms because nobody pumps. runUntil then drains it,
// and the function must have run on the main thread.
TEST(SerialQueue, TargetingTheMainQueueRunsOnTheMainThreadOnlyWhenPumped) {
  MainLoop::bindToCurrentThread();
  auto queue = SerialQueue::create("on.main", platform::mainQueue());
  EXPECT_TRUE(queue->runsOnMainThread());

  std::atomic<bool> ran{false};
  std::atomic<bool> onMain{false};
  std::thread worker([&] {
    // From a worker, sync has to wait for the main thread to pump.
    queue->sync([&] {
      onMain = MainLoop::isMainThread();
      ran = true;
    });
  });
  std::this_thread::sleep_for(20ms);
  EXPECT_FALSE(ran);
  EXPECT_TRUE(MainLoop::runUntil([&] { return ran.load(); }, 20s));
  worker.join();
  EXPECT_TRUE(onMain);
}

TEST(SerialQueue, SyncFromTheMainThreadOnAQueueDrainingThereKeepsTheOrder) {
  // Blocking the main thread here would starve the very queue it waits for.
  MainLoop::bindToCurrentThread();
  // Task 1 is still waiting when the main thread calls sync. sync must run task 1 before its own
  // function, keeping the order 1, 2 with no pumping by the test.
  auto queue = SerialQueue::create("main.sync", platform::mainQueue());
  std::vector<int> order;
  queue->async([&] { order.push_back(1); });
  queue->sync([&] {
    EXPECT_TRUE(MainLoop::isMainThread());
    order.push_back(2);
  });
  EXPECT_EQ(order, (std::vector<int>{1, 2}));
}

TEST(GlobalQueue, RunsTasksSideBySide) {
  // The first task can only see the second start while it is still running itself.
  std::promise<void> secondStarted;
  auto started = secondStarted.get_future().share();
  std::promise<bool> overlapped;
  auto result = overlapped.get_future();
  auto& queue = platform::globalQueue(QueuePriority::High);
  // Each task waits up to 10 seconds for the other to start. If the queue ran them one after
  // another, the first would time out and report false.
  queue.async(
      [&, started] { overlapped.set_value(started.wait_for(10s) == std::future_status::ready); });
  queue.async([&] { secondStarted.set_value(); });
  EXPECT_TRUE(await(result));
}

// On a global queue, sync runs the function on the caller's own thread. isCurrent is true inside
// it and false again once sync returns.
TEST(GlobalQueue, SyncRunsOnTheCallingThread) {
  const auto caller = std::this_thread::get_id();
  std::thread::id ranOn;
  bool current = false;
  auto& queue = platform::globalQueue(QueuePriority::Background);
  queue.sync([&] {
    ranOn = std::this_thread::get_id();
    current = queue.isCurrent();
  });
  EXPECT_EQ(ranOn, caller);
  EXPECT_TRUE(current);
  EXPECT_FALSE(queue.isCurrent());
}

// Each case records how long after posting its task ran; the main-queue cases run only through the
// runUntil pump. The 0 ms cases check the boundary, and every wait must be at least the requested
// delay.
TEST(After, NeverRunsEarlierThanAskedOnAnyKindOfQueue) {
  MainLoop::bindToCurrentThread();
  auto serial = SerialQueue::create("after.serial");
  struct Case {
    platform::DispatchQueue* queue;
    std::chrono::milliseconds delay;
  };
  const std::vector<Case> cases{
      {serial.get(), 0ms},
      {serial.get(), 30ms},
      {&platform::globalQueue(), 10ms},
      {&platform::globalQueue(QueuePriority::Background), 40ms},
      {&platform::mainQueue(), 25ms},
      {&platform::mainQueue(), 0ms},
  };

  // mutex guards waited, which tasks on different threads write. done is atomic so the runUntil
  // predicate can poll it without the lock.
  std::mutex mutex;
  std::vector<Clock::duration> waited(cases.size());
  std::atomic<size_t> done{0};
  for (size_t index = 0; index < cases.size(); ++index) {
    const auto posted = Clock::now();
    cases[index].queue->after(cases[index].delay, [&, index, posted] {
      std::lock_guard lock(mutex);
      waited[index] = Clock::now() - posted;
      ++done;
    });
  }
  ASSERT_TRUE(MainLoop::runUntil([&] { return done.load() == cases.size(); }, 20s));
  std::lock_guard lock(mutex);
  for (size_t index = 0; index < cases.size(); ++index) {
    EXPECT_GE(waited[index], cases[index].delay) << "case " << index;
  }
}

// Fifty tasks share one deadline and must run in the order they were scheduled. The task at
// deadline + 1 ms marks the end. order is read without a lock because all 51 tasks run on one
// serial queue and the future orders the reads after them.
TEST(After, TasksWithTheSameDeadlineKeepTheirOrder) {
  auto queue = SerialQueue::create("after.order");
  const auto deadline = Clock::now() + 20ms;
  std::vector<int> order;
  for (int index = 0; index < 50; ++index) {
    queue->at(deadline, [&, index] { order.push_back(index); });
  }
  std::promise<void> finished;
  auto result = finished.get_future();
  queue->at(deadline + 1ms, [&] { finished.set_value(); });
  await(result);
  ASSERT_EQ(order.size(), 50u);
  for (int index = 0; index < 50; ++index) {
    EXPECT_EQ(order[index], index);
  }
}

}  // namespace
