/*
 * Runs queued tasks on worker threads that start lazily and then wait on one condition variable
 * for work until shutdown. async adds a thread only when pending tasks outnumber idle workers.
 * Each worker marks itself as running this queue while a task runs.
 */
#include "platform/runloop/ConcurrentQueue.h"

#include <algorithm>

namespace platform {

// A width of 0 becomes 1, so at least one worker can always start.
ConcurrentQueue::ConcurrentQueue(std::string label, std::size_t width)
    : DispatchQueue(std::move(label)), width_(std::max<std::size_t>(width, 1)) {}

ConcurrentQueue::~ConcurrentQueue() {
  shutdown();
}

void ConcurrentQueue::shutdown() {
  // Declared before the lock below, so the dropped tasks are destroyed after it is released. A
  // second call finds no workers and no tasks.
  std::deque<Task> dropped;
  std::vector<std::thread> workers;
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    workers.swap(workers_);
  }
  wake_.notify_all();
  for (auto& worker : workers) {
    worker.join();
  }
  // Destroyed outside the lock: a dropped task may own the last handle of a queue.
  std::lock_guard lock(mutex_);
  dropped.swap(tasks_);
}

void ConcurrentQueue::async(Task task) {
  std::lock_guard lock(mutex_);
  if (stopping_) {
    return;
  }
  tasks_.push_back(std::move(task));
  // Example: width 4, three workers of which one is idle, and two tasks now pending. Since 2 > 1
  // and 3 < 4, a fourth worker starts.
  if (tasks_.size() > idleWorkers_ && workers_.size() < width_) {
    workers_.emplace_back([this] { work(); });
  }
  wake_.notify_one();
}

void ConcurrentQueue::sync(const std::function<void()>& function) {
  CurrentScope scope(*this);
  function();
}

void ConcurrentQueue::work() {
  std::unique_lock lock(mutex_);
  while (true) {
    ++idleWorkers_;
    // stopping_ is checked before the queue, so a worker leaves without running tasks still
    // pending; shutdown then drops them.
    wake_.wait(lock, [this] { return stopping_ || !tasks_.empty(); });
    --idleWorkers_;
    if (stopping_) {
      return;
    }
    Task task = std::move(tasks_.front());
    tasks_.pop_front();
    lock.unlock();
    {
      CurrentScope scope(*this);
      invoke(task);
      // Destroys the task and what it captured while still marked current and before the lock is
      // taken again.
      task = nullptr;
    }
    lock.lock();
  }
}

}  // namespace platform
