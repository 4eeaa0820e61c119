#pragma once

#include <pthread.h>

#include <atomic>
#include <cstddef>

// A thread object: a subclass supplies run(), which start() runs on a thread of its own with
// an 8 MiB stack. A subclass whose run() uses its own members must join in its own
// destructor: the base's destructor joins too, but only after those members are gone.
class RunInThread {
 public:
  static constexpr size_t kStackSize = 8 * 1024 * 1024;

  RunInThread() = default;
  virtual ~RunInThread();

  RunInThread(const RunInThread&) = delete;
  RunInThread& operator=(const RunInThread&) = delete;

  // Starts run() on a new thread unless it still runs. An earlier thread whose run() has
  // ended is reaped first. False (with an error line under "Core") when no thread could be
  // created; the object then counts as not running.
  bool start();
  // Waits for a thread that was created and not yet joined, then clears the running flag.
  void join();
  bool isRunning() const { return running_.load(std::memory_order_acquire); }

 protected:
  virtual void run() = 0;
  // Asks a run() loop that polls isRunning() to end.
  void clearRunning() { running_.store(false, std::memory_order_release); }

 private:
  static void* threadEntry(void* self);

  pthread_t thread_{};
  std::atomic<bool> running_{false};
  // Only the owner's thread reads and writes this one.
  bool joinable_ = false;
};
