#pragma once

#include <chrono>
#include <functional>

namespace platform {

// A unit of work handed to a queue. Tasks must not let exceptions escape: one that
// does ends the process, as it would leave its queue half-way through a turn.
using Task = std::function<void()>;

// Every delay and deadline of the run loop is measured on the monotonic clock, so
// changes of the wall clock never make a task run early or late.
using Clock = std::chrono::steady_clock;
using Duration = Clock::duration;
using TimePoint = Clock::time_point;

// The time the delay from now ends; a negative delay ends now, a huge one never.
inline TimePoint deadlineAfter(Duration delay) {
  const TimePoint now = Clock::now();
  if (delay <= Duration::zero()) {
    return now;
  }
  return delay >= TimePoint::max() - now ? TimePoint::max() : now + delay;
}

}  // namespace platform
