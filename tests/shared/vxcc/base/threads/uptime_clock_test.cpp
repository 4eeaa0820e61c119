/*
 * Checks the uptime clock's test hooks. setUptimeForTesting holds uptimeMicroseconds at a fixed
 * value that only advanceUptimeForTesting moves. resetUptimeForTesting returns to the system
 * clock, after which advancing changes nothing.
 */
#include <gtest/gtest.h>

#include "shared/vxcc/base/threads/UptimeClock.h"

namespace {

TEST(UptimeClockTest, AHeldClockStandsStillUntilAdvancedAndResetReturnsToTheSystemClock) {
  const int64_t system = uptimeMicroseconds();
  setUptimeForTesting(5'000'000);
  EXPECT_EQ(uptimeMicroseconds(), 5'000'000);
  EXPECT_EQ(uptimeMicroseconds(), 5'000'000);
  advanceUptimeForTesting(33'000);
  EXPECT_EQ(uptimeMicroseconds(), 5'033'000);

  resetUptimeForTesting();
  const int64_t back = uptimeMicroseconds();
  EXPECT_GE(back, system);
  // After the reset, the reading must be within 60 s of the first system reading.
  EXPECT_LT(back - system, 60'000'000);
  advanceUptimeForTesting(3'600'000'000);  // the system clock is not moved
  EXPECT_LT(uptimeMicroseconds() - system, 60'000'000);
}

}  // namespace
