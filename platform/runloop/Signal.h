#pragma once

#include <condition_variable>
#include <mutex>

namespace platform {

// A one-time wake-up between two threads. The notifier holds the lock while it
// signals, so the waiter may destroy the signal as soon as wait() returns.
class Signal {
 public:
  void notify() {
    std::lock_guard lock(mutex_);
    raised_ = true;
    condition_.notify_one();
  }

  void wait() {
    std::unique_lock lock(mutex_);
    condition_.wait(lock, [this] { return raised_; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable condition_;
  bool raised_ = false;
};

}  // namespace platform
