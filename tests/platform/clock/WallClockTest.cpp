/*
 * Checks that a time set for testing stays fixed until advanced by exactly the step given. After a
 * reset, now follows the system clock again, within a 60 second tolerance.
 */
#include <gtest/gtest.h>

#include "platform/clock/WallClock.h"

namespace platform {
namespace {

using namespace std::chrono_literals;

TEST(WallClockTest, SetClockStandsStillUntilAdvancedAndResetReturnsToSystemTime) {
  const WallClock::TimePoint start = std::chrono::sys_days{std::chrono::March / 6 / 2016};
  WallClock::setForTesting(start);
  EXPECT_EQ(WallClock::now(), start);
  WallClock::advanceForTesting(95s);
  EXPECT_EQ(WallClock::now() - start, 95s);

  WallClock::resetForTesting();
  const auto system = std::chrono::system_clock::now();
  EXPECT_LT(std::chrono::abs(WallClock::now() - system), 60s);
  WallClock::advanceForTesting(24h);  // the system clock is not moved
  EXPECT_LT(std::chrono::abs(WallClock::now() - system), 60s);
}

}  // namespace
}  // namespace platform
