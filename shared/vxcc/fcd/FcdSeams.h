#pragma once

#include <cstdint>
#include <functional>

// What floating-car data reads from the world besides its samples: the time and the random
// privacy distances. Checks give their own; the engine uses systemFcdSeams().
struct FcdSeams {
  // Microseconds since 1970.
  std::function<int64_t()> nowMicros;
  // A uniform draw from low to high, both included. Called under the collector's mutex.
  std::function<int(int low, int high)> draw;
};

// The system clock and a private generator seeded once from std::random_device; the C
// library's rand() is never touched.
FcdSeams systemFcdSeams();
