/*
 * Answers the wall time from one process-wide optional guarded by a mutex: while a test has set
 * it, now() answers that instant and advanceForTesting moves it on; once reset, now() reads
 * system_clock again.
 */
#include "platform/clock/WallClock.h"

#include <mutex>
#include <optional>

namespace platform {
namespace {

struct SetTime {
  std::mutex mutex;
  std::optional<WallClock::TimePoint> time;
};

SetTime& setTime() {
  static SetTime state;
  return state;
}

}  // namespace

WallClock::TimePoint WallClock::now() {
  auto& state = setTime();
  std::lock_guard lock(state.mutex);
  return state.time ? *state.time : std::chrono::system_clock::now();
}

void WallClock::setForTesting(TimePoint time) {
  auto& state = setTime();
  std::lock_guard lock(state.mutex);
  state.time = time;
}

void WallClock::advanceForTesting(std::chrono::system_clock::duration step) {
  auto& state = setTime();
  std::lock_guard lock(state.mutex);
  // Advancing an unset clock is ignored; it does not start a fixed clock from the real time.
  if (state.time) {
    *state.time += step;
  }
}

void WallClock::resetForTesting() {
  auto& state = setTime();
  std::lock_guard lock(state.mutex);
  state.time.reset();
}

}  // namespace platform
