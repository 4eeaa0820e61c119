/*
 * Reads the calling thread's processor time from CLOCK_THREAD_CPUTIME_ID and turns the timespec
 * into nanoseconds counted from zero.
 */
#include "platform/clock/ThreadCpuClock.h"

#include <time.h>

namespace platform {

ThreadCpuClock::time_point ThreadCpuClock::now() noexcept {
  timespec now{};
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return time_point(std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec));
}

}  // namespace platform
