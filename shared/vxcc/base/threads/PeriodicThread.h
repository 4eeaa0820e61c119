#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>

#include "shared/vxcc/base/threads/RunInThread.h"

// An engine thread that sleeps until woken or until its period passes, then runs its
// body once, over and over until stopped. A wake or stop that arrives before the thread
// waits is never lost: both are flags tested under the lock, not bare notifications.
class PeriodicThread : public RunInThread {
 public:
  using Body = std::function<void()>;
  // A zero period sleeps until woken.
  static constexpr std::chrono::milliseconds kWakeOnly{0};

  PeriodicThread(std::string name, std::chrono::milliseconds period, Body body);
  // Stops and joins, so the body never outlives the members it uses.
  ~PeriodicThread() override;

  // The wait between runs from the next wait on.
  void setPeriod(std::chrono::milliseconds period);
  std::chrono::milliseconds period();
  // Runs the body at the next chance.
  void wakeUp();
  // Ends the loop and waits for the thread; safe to call more than once and when the
  // thread never started.
  void stop();
  bool stopRequested();
  const std::string& name() const { return name_; }

 protected:
  void run() override;

 private:
  std::string name_;
  std::chrono::milliseconds period_;  // under lock_
  Body body_;
  std::mutex lock_;
  std::condition_variable signal_;
  bool woken_ = false;     // under lock_
  bool stopping_ = false;  // under lock_
};
