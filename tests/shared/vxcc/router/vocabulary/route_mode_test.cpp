/*
 * Checks, mode by mode and profile by profile, how route modes map to a profile and an option, and
 * which names the vocabulary functions return, including values outside each range.
 */
#include "shared/vxcc/router/vocabulary/RouteMode.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

TEST(RouteModeTest, ProfileOptionAndNameOfEachMode) {
  // Modes 0 to 11 have names and -1 is undefined; -2, 12, 13 and INT_MIN give profile and option
  // -1 and the name error!. Modes 1 and 2 share the car-fastest profile, and only mode 2 counts as
  // car-efficient. Modes 4 to 6 and 7 to 9 take the fast, short and quiet options on the two
  // bicycle profiles, and modes 10 and 11 take the energy option.
  const struct {
    int32_t mode;
    int32_t profile;
    int32_t option;
    const char* name;
  } cases[] = {
      {-2, -1, -1, "error!"},
      {-1, -1, -1, "undefined"},
      {0, kProfileCarShortest, kOptionIrrelevant, "carShortest"},
      {1, kProfileCarFastest, kOptionIrrelevant, "carFastest"},
      {2, kProfileCarFastest, kOptionIrrelevant, "carEfficient"},
      {3, kProfilePedestrian, kOptionIrrelevant, "pedestrian"},
      {4, kProfileBicycle25, kOptionFast, "bicycle(Fast25)"},
      {5, kProfileBicycle25, kOptionShort, "bicycleShort(25)"},
      {6, kProfileBicycle25, kOptionQuiet, "bicycleQuiet(25)"},
      {7, kProfileBicycle45, kOptionFast, "bicycleFast45"},
      {8, kProfileBicycle45, kOptionShort, "bicycleShort45"},
      {9, kProfileBicycle45, kOptionQuiet, "bicycleQuiet45"},
      {10, kProfileBicycle25, kOptionEnergy, "bicycleEco(25)"},
      {11, kProfileBicycle45, kOptionEnergy, "bicycleEco45"},
      {12, -1, -1, "error!"},
      {13, -1, -1, "error!"},
      {INT_MIN, -1, -1, "error!"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(routeProfileOfRouteMode(c.mode), c.profile) << c.mode;
    EXPECT_EQ(routeOptionOfRouteMode(c.mode), c.option) << c.mode;
    EXPECT_STREQ(getRouteModeName(c.mode), c.name) << c.mode;
    EXPECT_EQ(isCarEfficientMode(c.mode), c.mode == 2) << c.mode;
  }
}

TEST(RouteModeTest, PredicatesAndNameOfEachProfile) {
  // Only profiles 0 to 4 are known. Profile 0 is both car-fastest and car, profile 1 is only car,
  // and each profile passes at most one of the car, pedestrian and bicycle checks.
  const struct {
    int32_t profile;
    bool carFastest;
    bool car;
    bool pedestrian;
    bool bicycle;
    const char* name;
  } cases[] = {
      {-2, false, false, false, false, "error!"},
      {-1, false, false, false, false, "undefined"},
      {0, true, true, false, false, "carFastest"},
      {1, false, true, false, false, "carShortest"},
      {2, false, false, true, false, "pedestrian"},
      {3, false, false, false, true, "bicycle(25)"},
      {4, false, false, false, true, "bicycle45"},
      {5, false, false, false, false, "error!"},
      {6, false, false, false, false, "error!"},
      {7, false, false, false, false, "error!"},
      {INT_MAX, false, false, false, false, "error!"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(isCarFastestProfile(c.profile), c.carFastest) << c.profile;
    EXPECT_EQ(isCarProfile(c.profile), c.car) << c.profile;
    EXPECT_EQ(isPedestrianProfile(c.profile), c.pedestrian) << c.profile;
    EXPECT_EQ(isBicycleProfile(c.profile), c.bicycle) << c.profile;
    EXPECT_STREQ(getRouteProfileName(c.profile), c.name) << c.profile;
  }
}

TEST(RouteModeTest, NameOfEachOptionAndSpeedKind) {
  // One index feeds both name functions. Options have names for 0 to 4 and speed kinds only for 0
  // to 2, and -1 is undefined as an option but an error as a speed kind.
  const struct {
    int32_t index;
    const char* option;
    const char* speedKind;
  } cases[] = {
      {INT_MIN, "error!", "error!"}, {-2, "error!", "error!"}, {-1, "undefined", "error!"},
      {0, "irrelevant", "no"},       {1, "fast", "Average"},   {2, "short", "FreeFlow"},
      {3, "quiet", "error!"},        {4, "energy", "error!"},  {5, "error!", "error!"},
      {9, "error!", "error!"},       {10, "error!", "error!"}, {INT_MAX, "error!", "error!"},
  };
  for (const auto& c : cases) {
    EXPECT_STREQ(getRouteOptionName(c.index), c.option) << c.index;
    EXPECT_STREQ(getSpeedKindName(c.index), c.speedKind) << c.index;
  }
}

}  // namespace
