#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/runloop/DispatchQueue.h"

namespace platform {

// The queue behind MainLoop: any thread adds tasks, only the main thread runs them,
// and only while it pumps. Pumping may nest (a task may pump again); tasks still run
// one at a time in the order they came in.
class MainQueue final : public DispatchQueue {
 public:
  explicit MainQueue(std::string label);

  void async(Task task) override;
  void sync(const std::function<void()>& function) override;
  bool isCurrent() const override { return isMainThread(); }
  bool runsOnMainThread() const override { return true; }

  // Throws std::logic_error when another thread is already the main thread.
  void bindToCurrentThread();
  bool isMainThread() const;

  // Called, on the posting thread, after every task added: a host that sleeps in an
  // event loop of its own (a window system) wakes itself from here. An empty hook
  // removes it.
  void setWakeHook(std::function<void()> hook);

  // The pumps throw std::logic_error when called off the main thread.
  std::size_t runOnce();
  bool runUntil(const std::function<bool()>& done, Duration timeout);

 private:
  void requireMainThread() const;
  // Takes the next task, waiting for one until the deadline; false when none came.
  bool takeNext(Task& task, TimePoint deadline);

  std::atomic<std::thread::id> mainThread_{};
  std::mutex mutex_;
  std::condition_variable arrived_;
  std::deque<Task> tasks_;
  // Tasks moved out of tasks_ in one go, to spare the lock per task. Only the main
  // thread touches it; nested pumps take from it first, which keeps the order.
  std::deque<Task> taken_;
  std::mutex hookMutex_;
  std::shared_ptr<const std::function<void()>> wakeHook_;
};

}  // namespace platform
