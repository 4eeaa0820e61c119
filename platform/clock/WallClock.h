#pragma once

#include <chrono>

namespace platform {

// The wall clock the application reads "now" from. Tests set it and move it on, so
// that lengths of time are measured without waiting. Safe from any thread.
class WallClock {
 public:
  using TimePoint = std::chrono::system_clock::time_point;

  static TimePoint now();

  // From now on now() answers `time`, until advanced, set again or reset.
  static void setForTesting(TimePoint time);
  // Moves a set clock on; on the system clock it does nothing.
  static void advanceForTesting(std::chrono::system_clock::duration step);
  // Back to the system clock.
  static void resetForTesting();
};

}  // namespace platform
