#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/runloop/DispatchQueue.h"

namespace platform {

// A queue whose tasks run side by side on a pool of worker threads, started as work
// arrives, up to the queue's width. Tasks start in the order they came in.
class ConcurrentQueue final : public DispatchQueue {
 public:
  ConcurrentQueue(std::string label, std::size_t width);
  ~ConcurrentQueue() override;

  // Drops the tasks not yet started, refuses new ones and joins the workers once their
  // running tasks end.
  void shutdown();

  void async(Task task) override;
  // Runs the function at once on the calling thread: a concurrent queue has no order
  // to wait for.
  void sync(const std::function<void()>& function) override;
  bool runsOnMainThread() const override { return false; }

  std::size_t width() const { return width_; }

 private:
  void work();

  const std::size_t width_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Task> tasks_;
  std::vector<std::thread> workers_;
  std::size_t idleWorkers_ = 0;
  bool stopping_ = false;
};

}  // namespace platform
