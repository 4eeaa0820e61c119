// The routing rules of the hybrid mode: when a route computed on board is worth checking
// against the route server's.

#include "shared/vxcc/router/manager/HybridRules.h"
#include "shared/vxcc/base/log/EngineLog.h"
#include "shared/vxcc/base/projection/Mercator.h"
#include "shared/vxcc/router/vocabulary/HybridRouteRules.h"

bool routeMissesTiles(const CRouterOutput& route) {
  return !route.missingTiles.empty() || !route.missingElevationTiles.empty();
}

bool routingRulesAskServer(const SRouteSolverInput& input, const CRoute& route,
                           bool routeAreaMissing, bool online) {
  if (!routeMissesTiles(route) || !routeAreaMissing) {
    engineLog(EngineLogModule::Router, "Hybrid mode: do NOT go online.");
    return false;
  }
  // The server does not know the device's via points, penalties, live traffic or slopes.
  if (!input.viaPoints.empty() || !input.oneWayFactors.empty() ||
      input.routeProfile.useLiveTraffic || input.routeProfile.useSlopes) {
    return false;
  }
  const auto airDistance = static_cast<float>(greatCircleMetresOfDegrees(
      input.startGeo[0], input.startGeo[1], input.destinationGeo[0], input.destinationGeo[1]));
  engineLog(EngineLogModule::Router, "Air distance is %f meters, route length is %f meters",
            static_cast<double>(airDistance), static_cast<double>(route.routeLength));
  if (!online || !isRouteTooLong(airDistance, route.routeLength)) {
    return false;
  }
  engineLog(EngineLogModule::Router, "Routing rules --> check the route from server");
  return true;
}
