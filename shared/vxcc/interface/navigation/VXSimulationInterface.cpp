/*
 * Wrappers that drive the map matcher's replay and route-simulation positioners. Each one logs its
 * call and looks up the matcher. Through the short-circuiting &&, a positioner is touched only
 * when the matcher exists, and its boolean answer is returned. A missing matcher gives false.
 */
#include "shared/vxcc/interface/navigation/VXSimulationInterface.h"

#include "shared/vxcc/base/log/VXApiLog.h"
#include "shared/vxcc/interface/engine/VXLiveObjects.h"
#include "shared/vxcc/positioning/MapMatcher.h"

bool VX_StartPositionReplay(const char* path) {
  // A null path is logged as NULL, so the format string never receives a null pointer.
  vxApiLog("VX_StartPositionReplay %s", path != nullptr ? path : "NULL");
  MapMatcher* matcher = presentMatcher();
  // A null path is refused here, before the matcher sees it.
  if (matcher == nullptr || path == nullptr) {
    return false;
  }
  // Starting a replay goes through the matcher itself, while stopping it and setting the rate go
  // straight to the replay positioner.
  return matcher->startPositionReplay(path);
}

bool VX_StopPositionReplay() {
  vxApiLog("VX_StopPositionReplay");
  MapMatcher* matcher = presentMatcher();
  return matcher != nullptr && matcher->replayPositioner().stop();
}

bool VX_SetReplayRate(double rate) {
  vxApiLog("VX_SetReplayRate %g", rate);
  MapMatcher* matcher = presentMatcher();
  return matcher != nullptr && matcher->replayPositioner().setRate(rate);
}

bool VX_StartRouteSimulation() {
  vxApiLog("VX_StartRouteSimulation");
  MapMatcher* matcher = presentMatcher();
  // Starting a simulation likewise goes through the matcher, while stopping it and the speed calls
  // use the route positioner directly.
  return matcher != nullptr && matcher->startRouteSimulation();
}

bool VX_StopRouteSimulation() {
  vxApiLog("VX_StopRouteSimulation");
  MapMatcher* matcher = presentMatcher();
  return matcher != nullptr && matcher->routePositioner().stop();
}

bool VX_IncreaseRouteSimulationSpeed(int step) {
  vxApiLog("VX_IncreaseRouteSimulationSpeed %d", step);
  MapMatcher* matcher = presentMatcher();
  // The step is passed through unchanged; any limit on the resulting speed is the positioner's.
  return matcher != nullptr && matcher->routePositioner().increaseSpeed(step);
}

bool VX_DecreaseRouteSimulationSpeed(int step) {
  vxApiLog("VX_DecreaseRouteSimulationSpeed %d", step);
  MapMatcher* matcher = presentMatcher();
  return matcher != nullptr && matcher->routePositioner().decreaseSpeed(step);
}

bool VX_SetRouteSimulationSpeed(int speed) {
  vxApiLog("VX_SetRouteSimulationSpeed %d", speed);
  MapMatcher* matcher = presentMatcher();
  return matcher != nullptr && matcher->routePositioner().setSpeed(speed);
}
