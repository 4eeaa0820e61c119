#include <gtest/gtest.h>

#include "shared/vxcc/router/route/RouteUniqueId.h"

namespace {

TEST(RouteUniqueIdTest, CountsWithinASecondAndRestartsInTheNext) {
  const int32_t first = generateRouteUniqueId(std::time_t{0x12345});
  EXPECT_EQ(first, 0x12345);
  EXPECT_EQ(generateRouteUniqueId(std::time_t{0x12345}), first + (1 << 20));
  EXPECT_EQ(generateRouteUniqueId(std::time_t{0x12346}), 0x12346);
  // Only the low 20 bits of the second are kept.
  EXPECT_EQ(generateRouteUniqueId(std::time_t{0x312347}), 0x12347);
}

}  // namespace
