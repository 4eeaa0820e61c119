/*
 * Reports monotonic microseconds, unless a test has stored a non-negative override in one atomic,
 * which then answers instead.
 */
#include "shared/vxcc/base/threads/UptimeClock.h"

#include <time.h>

#include <atomic>

namespace {

// Negative: the system clock answers.
std::atomic<int64_t> heldMicros{-1};

}  // namespace

int64_t uptimeMicroseconds() {
  const int64_t held = heldMicros.load();
  if (held >= 0) {
    return held;
  }
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  // E.g. 3 s and 250000 ns give 3000250.
  return static_cast<int64_t>(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

void setUptimeForTesting(int64_t micros) {
  // Clamped because a negative value means the system clock.
  heldMicros.store(micros < 0 ? 0 : micros);
}

void advanceUptimeForTesting(int64_t micros) {
  int64_t held = heldMicros.load();
  while (held >= 0 && !heldMicros.compare_exchange_weak(held, held + micros)) {
  }
}

void resetUptimeForTesting() {
  heldMicros.store(-1);
}
