#include "shared/vxcc/base/threads/ThreadWorker.h"

#include <utility>

ThreadWorker::ThreadWorker(int startFlag) {
  if (startFlag == 1) {
    start();
  }
}

ThreadWorker::~ThreadWorker() {
  // The owner normally stopped us; without that the join below would wait for ever.
  stop();
  join();
  clearJobs();
}

bool ThreadWorker::post(Job job) {
  if (!job) {
    return false;
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    jobs_.push_back(std::move(job));
  }
  jobCondition_.notify_one();
  return true;
}

void ThreadWorker::waitUntilDrained() {
  std::unique_lock<std::mutex> lock(mutex_);
  drainedCondition_.wait(lock, [this] { return drainedLocked() || !isRunning(); });
}

void ThreadWorker::stop() {
  clearRunning();
  // Taking the mutex orders the flag before any waiter's next look at it.
  std::lock_guard<std::mutex> lock(mutex_);
  jobCondition_.notify_all();
  drainedCondition_.notify_all();
}

void ThreadWorker::clearJobs() {
  std::deque<Job> dropped;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    dropped.swap(jobs_);
    if (drainedLocked()) {
      drainedCondition_.notify_all();
    }
  }
  // Destroyed outside the mutex: a job's captures may do anything when released.
}

void ThreadWorker::run() {
  while (isRunning()) {
    Job job;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      jobCondition_.wait(lock, [this] { return !jobs_.empty() || !isRunning(); });
      if (!isRunning()) {
        break;
      }
      // Taken off the queue so that clearJobs never destroys the job that runs.
      job = std::move(jobs_.front());
      jobs_.pop_front();
      jobRunning_ = true;
    }
    job();
    job = nullptr;
    std::lock_guard<std::mutex> lock(mutex_);
    jobRunning_ = false;
    if (jobs_.empty()) {
      drainedCondition_.notify_all();
    }
  }
  std::lock_guard<std::mutex> lock(mutex_);
  drainedCondition_.notify_all();
}
