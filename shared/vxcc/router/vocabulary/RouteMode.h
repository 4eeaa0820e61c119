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

// Where car speeds come from on roads that carry measured speeds.
enum SpeedKind : int32_t {
  kSpeedKindNo = 0,
  kSpeedKindAverage = 1,
  kSpeedKindFreeFlow = 2,
};

// Profile and option of a mode; -1 outside 0..11.
int32_t routeProfileOfRouteMode(int32_t mode);
int32_t routeOptionOfRouteMode(int32_t mode);

// The one mode whose car speeds are the measured averages.
bool isCarEfficientMode(int32_t mode);
bool isCarFastestProfile(int32_t profile);
bool isCarProfile(int32_t profile);
bool isPedestrianProfile(int32_t profile);
bool isBicycleProfile(int32_t profile);

// Names written in route answers and logs: "undefined" for -1 (not for speed kinds),
// "error!" for any value without a name.
const char* getRouteModeName(int32_t mode);
const char* getRouteProfileName(int32_t profile);
const char* getRouteOptionName(int32_t option);
const char* getSpeedKindName(int32_t speedKind);
