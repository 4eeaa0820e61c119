/*
 * Table tests for the two hybrid route rules, with cases on both sides of each limit.
 */
#include "shared/vxcc/router/vocabulary/HybridRouteRules.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

float justAbove(float value) {
  return std::nextafter(value, std::numeric_limits<float>::infinity());
}

TEST(HybridRouteRulesTest, RouteTooLongForItsAirDistance) {
  // The cases show three limits. Below 5000 m of air distance, a route may be twice as long as the
  // air distance; from 5000 m, 1.6 times; from 25000 m, 1.4 times. A length exactly on the limit
  // is not too long, and a NaN air distance never makes a route too long.
  const struct {
    float air;
    float length;
    bool tooLong;
  } cases[] = {
      {4999.0f, 9998.0f, false},
      {4999.0f, 10000.0f, true},
      {5000.0f, 8000.0f, false},
      {5000.0f, justAbove(8000.0f), true},
      {24999.0f, 39998.0f, false},
      {24999.0f, 39999.0f, true},
      {25000.0f, 35000.0f, false},
      {25000.0f, justAbove(35000.0f), true},
      {0.0f, 0.0f, false},
      {0.0f, 1.0f, true},
      {std::nanf(""), 1.0e9f, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(isRouteTooLong(c.air, c.length), c.tooLong) << c.air << " " << c.length;
  }
}

TEST(HybridRouteRulesTest, ServerRouteFasterByMoreThanAMinute) {
  // The server route counts as faster only when it saves more than 60 seconds: 99 against 160
  // does, but 100 against 160 does not.
  const struct {
    float server;
    float onboard;
    bool faster;
  } cases[] = {
      {100.0f, 160.0f, false}, {99.0f, 160.0f, true},   {0.0f, 60.0f, false},
      {0.0f, 61.0f, true},     {200.0f, 100.0f, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(isServerRouteFaster(c.server, c.onboard), c.faster) << c.server << " " << c.onboard;
  }
}

}  // namespace
