/*
 * Checks ThreadWorker, a job queue served by a worker thread, together with RunInThread's start
 * and join lifecycle and LockedCounter's shared numbering. The worker cases cover posting order,
 * one job at a time, the drain wait, refusal of empty jobs, and what stop, destruction and
 * clearJobs do to queued jobs. Several cases write plain data from jobs without locks, so an
 * overlap there would show under ThreadSanitizer.
 */
#include <gtest/gtest.h>
#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <memory>
#include <thread>
#include <vector>

#include "shared/vxcc/base/threads/LockedCounter.h"
#include "shared/vxcc/base/threads/RunInThread.h"
#include "shared/vxcc/base/threads/ThreadWorker.h"

namespace {

using namespace std::chrono_literals;

TEST(ThreadWorkerTest, JobsRunInPostingOrderOneAtATimeOnTheWorkerThread) {
  ThreadWorker worker(1);
  ASSERT_TRUE(worker.isRunning());
  std::vector<int> order;
  std::atomic<int> inJob{0};
  std::atomic<int> mostAtOnce{0};
  std::atomic<bool> onPoster{false};
  const auto poster = std::this_thread::get_id();
  for (int i = 0; i < 1000; ++i) {
    ASSERT_TRUE(worker.post([&, i] {
      // Counts jobs running at once and raises mostAtOnce by compare-exchange to the highest count
      // seen. Serial execution keeps it at 1.
      const int now = ++inJob;
      int seen = mostAtOnce.load();
      while (now > seen && !mostAtOnce.compare_exchange_weak(seen, now)) {
      }
      if (std::this_thread::get_id() == poster) {
        onPoster = true;
      }
      // order is a plain vector. Pushing without a lock relies on jobs never overlapping, and on
      // waitUntilDrained making the writes visible before the test reads them.
      order.push_back(i);
      --inJob;
    }));
  }
  worker.waitUntilDrained();
  ASSERT_EQ(order.size(), 1000u);
  EXPECT_TRUE(std::is_sorted(order.begin(), order.end()));
  EXPECT_EQ(mostAtOnce.load(), 1);
  EXPECT_FALSE(onPoster.load());
  worker.stop();
}

TEST(ThreadWorkerTest, DrainWaitSeesTheLastJobsEffect) {
  ThreadWorker worker(1);
  worker.waitUntilDrained();  // empty queue: returns at once
  std::atomic<bool> done{false};
  worker.post([] {});
  worker.post([&done] {
    std::this_thread::sleep_for(20ms);
    done = true;
  });
  // Returns only after the sleeping job has set done, not merely after it was dequeued.
  worker.waitUntilDrained();
  EXPECT_TRUE(done.load());
  worker.waitUntilDrained();
  worker.stop();
}

TEST(ThreadWorkerTest, EmptyJobsAreRefused) {
  ThreadWorker worker(1);
  // A default-constructed Job is refused, and draining then returns with nothing queued.
  EXPECT_FALSE(worker.post(ThreadWorker::Job()));
  worker.waitUntilDrained();
  worker.stop();
}

TEST(ThreadWorkerTest, StopLetsTheRunningJobFinishAndRunsNoQueuedJob) {
  auto worker = std::make_unique<ThreadWorker>(1);
  std::promise<void> started;
  std::promise<void> proceed;
  std::shared_future<void> proceedSignal = proceed.get_future().share();
  std::atomic<bool> firstFinished{false};
  std::atomic<int> queuedRuns{0};
  worker->post([&] {
    started.set_value();
    proceedSignal.wait();
    firstFinished = true;
  });
  auto captured = std::make_shared<int>(0);
  for (int i = 0; i < 10; ++i) {
    worker->post([&queuedRuns, captured] { ++queuedRuns; });
  }
  // Eleven owners: the local pointer plus the ten queued copies, which shows queued jobs hold
  // their captures.
  EXPECT_EQ(captured.use_count(), 11);
  // Waits until the first job is running, so stop finds one job running and ten queued.
  started.get_future().wait();
  std::thread waiter([&] { worker->waitUntilDrained(); });
  worker->stop();
  waiter.join();  // released by the stop although jobs are still queued
  proceed.set_value();
  // stop returned while the first job was still blocked. The checks after reset show the
  // destruction let that job finish and destroyed the ten queued copies unrun.
  worker.reset();
  EXPECT_TRUE(firstFinished.load());
  EXPECT_EQ(queuedRuns.load(), 0);
  EXPECT_EQ(captured.use_count(), 1);
}

TEST(ThreadWorkerTest, DestructorDropsQueuedJobsUnrun) {
  auto captured = std::make_shared<int>(0);
  std::atomic<int> runs{0};
  {
    // A worker built with 0 is not running. Posts still queue, but nothing ever runs them.
    ThreadWorker idle(0);
    EXPECT_FALSE(idle.isRunning());
    for (int i = 0; i < 5; ++i) {
      idle.post([&runs, captured] { ++runs; });
    }
    // A worker without a thread never blocks its owner.
    idle.waitUntilDrained();
  }
  EXPECT_EQ(runs.load(), 0);
  // Leaving scope destroyed the five queued jobs without running them.
  EXPECT_EQ(captured.use_count(), 1);

  ThreadWorker worker(1);
  worker.post([captured] {});
  worker.waitUntilDrained();
  // A job clears its own worker's queue. The drain must still return, and no captured copy may
  // remain.
  worker.post([&worker] { worker.clearJobs(); });
  worker.waitUntilDrained();
  worker.stop();
  EXPECT_EQ(captured.use_count(), 1);
}

// Reads the stack size of the thread that runs it through pthread_getattr_np, a GNU extension. The
// destructor joins, so run cannot outlive the object.
class StackProbe : public RunInThread {
 public:
  ~StackProbe() override { join(); }
  size_t stackSize = 0;

 protected:
  void run() override {
    pthread_attr_t attributes;
    if (pthread_getattr_np(pthread_self(), &attributes) == 0) {
      pthread_attr_getstacksize(&attributes, &stackSize);
      pthread_attr_destroy(&attributes);
    }
  }
};

TEST(RunInThreadTest, RunsOnAnEightMebibyteStack) {
  StackProbe probe;
  ASSERT_TRUE(probe.start());
  probe.join();
  EXPECT_GE(probe.stackSize, 8u * 1024 * 1024);
  EXPECT_FALSE(probe.isRunning());
}

// Blocks in run until open is called, which lets the test decide how long the thread stays
// running. The destructor opens before joining, so it never waits on a closed gate.
class GatedRun : public RunInThread {
 public:
  ~GatedRun() override {
    open();
    join();
  }
  void open() {
    std::lock_guard<std::mutex> lock(mutex_);
    gateOpen_ = true;
    condition_.notify_all();
  }
  std::atomic<int> runs{0};

 protected:
  void run() override {
    ++runs;
    std::unique_lock<std::mutex> lock(mutex_);
    // The predicate covers spurious wakeups and an open that came before the wait.
    condition_.wait(lock, [this] { return gateOpen_; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable condition_;
  bool gateOpen_ = false;
};

TEST(RunInThreadTest, StartRunsOnceWhileRunningAndAgainAfterRunEnded) {
  GatedRun gated;
  EXPECT_FALSE(gated.isRunning());
  gated.join();  // never started: nothing to wait for
  ASSERT_TRUE(gated.start());
  // A second start while running still returns true, but runs stays 1 below.
  EXPECT_TRUE(gated.start());
  EXPECT_TRUE(gated.isRunning());
  gated.open();
  // Spins until run returns, which leaves the thread ended but not yet joined.
  while (gated.isRunning()) {
    std::this_thread::sleep_for(1ms);
  }
  EXPECT_EQ(gated.runs.load(), 1);
  // Ended but not joined: starting again reaps the old thread and runs once more.
  ASSERT_TRUE(gated.start());
  gated.join();
  EXPECT_EQ(gated.runs.load(), 2);
  EXPECT_FALSE(gated.isRunning());
  gated.join();  // already joined: returns at once
}

TEST(LockedCounterTest, HandsOutEveryNumberOnce) {
  // Eight threads take 10000 numbers each. Sorted, the 80000 numbers must be exactly 1 to 80000,
  // and each thread's own list must be ascending.
  LockedCounter counter;
  constexpr int kThreads = 8;
  constexpr int kPerThread = 10000;
  std::vector<std::vector<int32_t>> taken(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&counter, &taken, t] {
      for (int i = 0; i < kPerThread; ++i) {
        taken[t].push_back(counter.next());
      }
    });
  }
  for (auto& thread : threads) {
    thread.join();
  }
  std::vector<int32_t> all;
  for (const auto& numbers : taken) {
    EXPECT_TRUE(std::is_sorted(numbers.begin(), numbers.end()));
    all.insert(all.end(), numbers.begin(), numbers.end());
  }
  std::sort(all.begin(), all.end());
  ASSERT_EQ(all.size(), static_cast<size_t>(kThreads * kPerThread));
  for (size_t i = 0; i < all.size(); ++i) {
    ASSERT_EQ(all[i], static_cast<int32_t>(i + 1));
  }
  // Both reset and init restart the numbering at 1.
  counter.reset();
  EXPECT_EQ(counter.next(), 1);
  EXPECT_EQ(counter.next(), 2);
  counter.init();
  EXPECT_EQ(counter.next(), 1);
}

}  // namespace
