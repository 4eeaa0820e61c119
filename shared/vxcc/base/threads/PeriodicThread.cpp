/*
 * Runs a callable on its own thread each time its period elapses or wakeUp is called, until stop.
 * The period and the woken and stopping flags share one mutex. run waits with a predicate on those
 * flags, so a wake or stop set before the wait began is still seen.
 */
#include "shared/vxcc/base/threads/PeriodicThread.h"

#include <utility>

PeriodicThread::PeriodicThread(std::string name, std::chrono::milliseconds period, Body body)
    : name_(std::move(name)), period_(period), body_(std::move(body)) {}

PeriodicThread::~PeriodicThread() {
  stop();
}

void PeriodicThread::setPeriod(std::chrono::milliseconds period) {
  std::lock_guard guard(lock_);
  period_ = period;
}

std::chrono::milliseconds PeriodicThread::period() {
  std::lock_guard guard(lock_);
  return period_;
}

void PeriodicThread::wakeUp() {
  std::lock_guard guard(lock_);
  woken_ = true;
  signal_.notify_all();
}

void PeriodicThread::stop() {
  {
    std::lock_guard guard(lock_);
    stopping_ = true;
    signal_.notify_all();
  }
  join();
}

bool PeriodicThread::stopRequested() {
  std::lock_guard guard(lock_);
  return stopping_;
}

void PeriodicThread::run() {
  std::unique_lock guard(lock_);
  while (!stopping_) {
    auto ready = [this] { return woken_ || stopping_; };
    if (period_ == kWakeOnly) {
      signal_.wait(guard, ready);
    } else {
      signal_.wait_for(guard, period_, ready);
    }
    // A stop outranks a pending wake, so the body does not run again.
    if (stopping_) {
      break;
    }
    woken_ = false;
    // The lock is released while the body runs, so callers of wakeUp, setPeriod and stop are not
    // blocked meanwhile.
    guard.unlock();
    if (body_) {
      body_();
    }
    guard.lock();
  }
}
