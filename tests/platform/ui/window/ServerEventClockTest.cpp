#include <gtest/gtest.h>

#include "platform/ui/window/ServerEventClock.h"

namespace platform {
namespace {

TEST(ServerEventClockTest, EventsReadLateKeepTheTimesTheServerGaveThem) {
  ServerEventClock clock;
  // Read at once while the loop waits: the server's origin lies 5 s before the loop's.
  EXPECT_NEAR(clock.toSeconds(1000, 6.0), 6.0, 1e-9);
  EXPECT_NEAR(clock.toSeconds(1100, 6.1), 6.1, 1e-9);
  // A burst made while a frame took a second, read when it ended.
  EXPECT_NEAR(clock.toSeconds(1130, 7.2), 6.13, 1e-9);
  EXPECT_NEAR(clock.toSeconds(1160, 7.2), 6.16, 1e-9);
  // An event read sooner than any before tells the offset better.
  EXPECT_NEAR(clock.toSeconds(2000, 6.99), 6.99, 1e-9);
  EXPECT_NEAR(clock.toSeconds(1900, 7.5), 6.89, 1e-9);
}

TEST(ServerEventClockTest, StampsGoOnAcrossTheirWrap) {
  ServerEventClock clock;
  const double before = clock.toSeconds(0xFFFFFF00u, 10.0);
  EXPECT_NEAR(clock.toSeconds(0x00000010u, 10.272) - before, 0.272, 1e-9);
}

}  // namespace
}  // namespace platform
