#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

#include "shared/vxcc/base/threads/RunInThread.h"

// A thread that runs posted jobs one at a time, in posting order. The owner posts a batch,
// then waits until it has drained before using the results.
class ThreadWorker : public RunInThread {
 public:
  using Job = std::function<void()>;

  // With startFlag 1 the thread starts at once.
  explicit ThreadWorker(int startFlag);
  // Stops, joins, and destroys the jobs still queued without running them.
  ~ThreadWorker() override;

  // Queues a job; an empty job is refused (false).
  bool post(Job job);
  // Returns once every posted job has run, or at once when the worker does not run.
  void waitUntilDrained();
  // The running job finishes; no further job starts; waiters are released. Does not join.
  void stop();
  // Destroys the queued jobs unrun; the running one is not affected.
  void clearJobs();

 protected:
  void run() override;

 private:
  bool drainedLocked() const { return jobs_.empty() && !jobRunning_; }

  std::mutex mutex_;
  std::condition_variable jobCondition_;
  std::condition_variable drainedCondition_;
  std::deque<Job> jobs_;
  bool jobRunning_ = false;
};
