#pragma once

#include <cstdint>

// The kit's numbers of a route request and of navigation. Each is a signed 32-bit number,
// so a caller may hand over a value outside the named ones; where such a value reaches the
// engine, the converters of the kit say what it becomes.

// The engine's route modes 0 to 6; any other value is sent to the engine as 1.
enum TSRouteMode : int32_t {
  TSRouteModeCarShortest = 0,
  TSRouteModeCarFastest = 1,
  TSRouteModeCarEfficient = 2,
  TSRouteModePedestrian = 3,
  TSRouteModeBicycleFast = 4,
  TSRouteModeBicycleShort = 5,
  TSRouteModeBicycleQuiet = 6,
};

enum TSTransportMode : int32_t {
  TSTransportModePedestrian = 0,
  TSTransportModeBicycle = 1,
  TSTransportModeCar = 2,
};

// Where a route is computed: 0 to 2 go to the engine as its route system, any other value
// as hybrid.
enum TSRouteConnectionMode : int32_t {
  TSRouteConnectionModeOnline = 0,
  TSRouteConnectionModeOffline = 1,
  TSRouteConnectionModeHybrid = 2,
};

// Which positions navigation follows.
enum TSNavigationType : int32_t {
  TSNavigationTypeRealPositions = 0,
  TSNavigationTypeSimulation = 1,
  TSNavigationTypePositionLogReplay = 2,
};
