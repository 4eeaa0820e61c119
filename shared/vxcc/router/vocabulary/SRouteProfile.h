#pragma once

#include <cstdint>

// Route modes 0..11 as the interface and the route server name them.
enum RouteMode : int32_t {
  kRouteModeCarShortest = 0,
  kRouteModeCarFastest = 1,
  kRouteModeCarEfficient = 2,
  kRouteModePedestrian = 3,
  kRouteModeBicycleFast25 = 4,
  kRouteModeBicycleShort25 = 5,
  kRouteModeBicycleQuiet25 = 6,
  kRouteModeBicycleFast45 = 7,
  kRouteModeBicycleShort45 = 8,
  kRouteModeBicycleQuiet45 = 9,
  kRouteModeBicycleEco25 = 10,
  kRouteModeBicycleEco45 = 11,
};

enum RouteProfileKind : int32_t {
  kProfileCarFastest = 0,
  kProfileCarShortest = 1,
  kProfilePedestrian = 2,
  kProfileBicycle25 = 3,
  kProfileBicycle45 = 4,
};

enum RouteOption : int32_t {
  kOptionIrrelevant = 0,
  kOptionFast = 1,
  kOptionShort = 2,
  kOptionQuiet = 3,
  kOptionEnergy = 4,
};

enum SpeedKind : int32_t {
  kSpeedKindNo = 0,
  kSpeedKindAverage = 1,
  kSpeedKindFreeFlow = 2,
};

// Profile, option, speed kind and the route flags of one computation.
struct SRouteProfile {
  int32_t profile = 0;
  int32_t option = 0;
  int32_t speedKind = 0;
  bool avoidTollRoads = false;
  bool avoidHighways = false;
  bool avoidFerryLines = false;
  bool useLiveTraffic = false;
  bool useSlopes = false;
  bool useLiveTrafficETA = false;
  bool avoidBicycleWalk = false;
  bool avoidBicycleCarry = false;
  bool useIncidents = false;

  // Profile 0, option 1, speed kind 0, no flags.
  void reset();
  // Profile, option and speed kind of the mode (-1, -1, 0 outside 0..11); flags kept.
  void fromRouteMode(int32_t mode);
  // The mode the record stands for, or -1.
  int32_t toRouteMode() const;
};
