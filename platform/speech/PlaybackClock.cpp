/*
 * Implements the two built-in clocks. Real time reads the steady clock in seconds. The unpaced
 * clock answers infinity on every call.
 */
#include "platform/speech/PlaybackClock.h"

#include <chrono>
#include <limits>

namespace platform {
namespace {

class RealTimeClock : public PlaybackClock {
 public:
  double now() const override {
    // Built on the steady clock, so changes to the wall clock never move it; its origin is the
    // steady clock's epoch.
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
  }
};

class UnpacedClock : public PlaybackClock {
 public:
  double now() const override { return std::numeric_limits<double>::infinity(); }
};

}  // namespace

// Each call makes a new, unshared clock.
std::shared_ptr<PlaybackClock> PlaybackClock::realTime() {
  return std::make_shared<RealTimeClock>();
}

std::shared_ptr<PlaybackClock> PlaybackClock::unpaced() {
  return std::make_shared<UnpacedClock>();
}

}  // namespace platform
