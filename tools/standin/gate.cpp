/*
 * Coordinates waiting server threads with one mutex and one condition variable. `release` advances
 * a generation counter that holds compare against, while `held_` counts current holders for
 * `waitForHeld`. `close` sets a flag that ends every wait.
 */
#include "tools/standin/gate.h"

#include <algorithm>

namespace standin {

bool Gate::pause(std::chrono::milliseconds duration) {
  std::unique_lock lock(mutex_);
  // The predicate ignores spurious wakeups. Waking early is reported only when the gate closed.
  changed_.wait_for(lock, std::min(duration, limit_), [&] { return closed_; });
  return !closed_;
}

void Gate::hold() {
  std::unique_lock lock(mutex_);
  // Only a release after this point frees the hold; earlier releases do not.
  const std::uint64_t releasesBefore = releases_;
  ++held_;
  // Wakes `waitForHeld` callers to recheck the count.
  changed_.notify_all();
  changed_.wait_for(lock, limit_, [&] { return closed_ || releases_ != releasesBefore; });
  --held_;
  changed_.notify_all();
}

void Gate::release() {
  std::lock_guard lock(mutex_);
  ++releases_;
  changed_.notify_all();
}

std::size_t Gate::held() const {
  std::lock_guard lock(mutex_);
  return held_;
}

bool Gate::waitForHeld(std::size_t count, std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, timeout, [&] { return held_ >= count; });
}

void Gate::close() {
  std::lock_guard lock(mutex_);
  closed_ = true;
  changed_.notify_all();
}

}  // namespace standin
