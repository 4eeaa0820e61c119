#pragma once

#include <cstdint>
#include <functional>

// The manager's sense of time: its clock gives seconds since the epoch, and every pause of
// its threads lasts the nominal seconds times `pauseScale`. Tests run hours of refreshes in
// milliseconds with a clock of their own and a small scale.
struct TrafficTiming {
  // Empty reads the system clock.
  std::function<int32_t()> clock;
  double pauseScale = 1.0;
};
