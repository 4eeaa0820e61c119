#pragma once

#include <chrono>

namespace platform {

// The processor time the calling thread has used. Budgets of work done on one thread are
// measured with it, so that other processes sharing a loaded machine do not spend them.
struct ThreadCpuClock {
  using duration = std::chrono::nanoseconds;
  using rep = duration::rep;
  using period = duration::period;
  using time_point = std::chrono::time_point<ThreadCpuClock>;
  static constexpr bool is_steady = true;

  static time_point now() noexcept;
};

}  // namespace platform
