// The routing rules of the hybrid mode: when a route computed on board is worth checking
// against the route server's.

#include <array>
#include <cmath>

#include "shared/vxcc/base/log/EngineLog.h"
#include "shared/vxcc/router/manager/HybridRules.h"
#include "shared/vxcc/router/vocabulary/HybridRouteRules.h"

namespace {

constexpr double kRadiansPerDegree = 0.017453292519943295;
constexpr double kEarthRadiusMetres = 6372564.0;

// The great-circle distance between two longitude, latitude points, by the chord.
float airDistanceMetres(const std::array<float, 2>& from, const std::array<float, 2>& to) {
  const double latitude1 = from[1] * kRadiansPerDegree;
  const double latitude2 = to[1] * kRadiansPerDegree;
  const double longitudeDifference = (to[0] - from[0]) * kRadiansPerDegree;
  const double x = std::cos(latitude1) - std::cos(latitude2) * std::cos(longitudeDifference);
  const double y = std::cos(latitude2) * std::sin(longitudeDifference);
  const double z = std::sin(latitude1) - std::sin(latitude2);
  const double chord = std::sqrt(x * x + y * y + z * z);
  return static_cast<float>(2.0 * std::asin(chord / 2.0) * kEarthRadiusMetres);
}

}  // namespace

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
  const float airDistance = airDistanceMetres(input.startGeo, input.destinationGeo);
  engineLog(EngineLogModule::Router, "Air distance is %f meters, route length is %f meters",
            static_cast<double>(airDistance), static_cast<double>(route.routeLength));
  if (!online || !isRouteTooLong(airDistance, route.routeLength)) {
    return false;
  }
  engineLog(EngineLogModule::Router, "Routing rules --> check the route from server");
  return true;
}
