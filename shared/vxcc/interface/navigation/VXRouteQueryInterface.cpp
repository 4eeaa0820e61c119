/*
 * Read-only queries about the routes the route manager exposes, answered with the manager's answer
 * codes. Route lookups go through findSucceededRoute, which holds the route by shared_ptr. The
 * caller then locks the route's own mutex, shared for plain reads and exclusive when the summary
 * must be filled in, and copies the data out. A missing route manager gives kAnswerShuttingDown
 * for the code-returning calls and 0 for the index calls. The incident queries build on
 * VX_GetRouteByUniqueIdAsIncidentIds, which uses the traveller's position only while the matcher
 * navigates.
 */
#include "shared/vxcc/interface/navigation/VXRouteQueryInterface.h"

#include <memory>
#include <shared_mutex>

#include "shared/vxcc/base/log/VXApiLog.h"
#include "shared/vxcc/base/projection/Mercator.h"
#include "shared/vxcc/interface/engine/VXLiveObjects.h"
#include "shared/vxcc/interface/navigation/VXRouteContext.h"
#include "shared/vxcc/positioning/MapMatcher.h"
#include "shared/vxcc/router/manager/RouteManager.h"
#include "shared/vxcc/state/VXEngineState.h"

namespace {

// The successfully computed route of the id from the engine's manager: 0, or 19 without a
// manager, 23, 20.
int32_t findSucceededRoute(int uniqueId, std::shared_ptr<CRoute>& route) {
  // The shared_ptr out-parameter keeps the route alive after the lookup, so the caller's later
  // lock acts on a live object even if the manager lets the route go.
  RouteManager* manager = presentRouteManager();
  return manager != nullptr ? manager->findSucceededRoute(uniqueId, route)
                            : RouteManager::kAnswerShuttingDown;
}

}  // namespace

int VX_GetCurrentRouteIndex() {
  vxApiLog("VX_GetCurrentRouteIndex");
  RouteManager* manager = presentRouteManager();
  return manager != nullptr ? manager->currentRouteIndex() : 0;
}

int VX_GetRouteIdFromIndex(int index) {
  vxApiLog("VX_GetRouteIdFromIndex %d", index);
  RouteManager* manager = presentRouteManager();
  return manager != nullptr ? manager->routeIdAtIndex(index) : 0;
}

int VX_GetRouteSummary(int uniqueId, std::vector<std::string>& texts, bool& complete) {
  vxApiLog("VX_GetRouteSummary %d", uniqueId);
  // Map access is checked first because getSummary reads names through it; without it the route is
  // not even looked up.
  MapAccess* mapAccess = VXEngineState::instance().mapAccess;
  if (mapAccess == nullptr) {
    return RouteManager::kAnswerShuttingDown;
  }
  std::shared_ptr<CRoute> route;
  const int32_t found = findSucceededRoute(uniqueId, route);
  if (found != RouteManager::kAnswerDone) {
    return found;
  }
  // The summary is completed here once the names it lacked can be read: a writer.
  std::unique_lock writing(route->lock);
  // A route without items answers kAnswerNoData before any summary work is done.
  if (route->items.empty()) {
    return RouteManager::kAnswerNoData;
  }
  // Only an incomplete summary is rebuilt. After completion, calls just copy it; while names stay
  // unreadable, each call tries again.
  if (route->summaryComplete == 0) {
    route->getSummary(*mapAccess);
  }
  // complete and texts are written only on kAnswerDone; on any other answer the caller's values
  // stay as they were.
  complete = route->summaryComplete != 0;
  texts = route->summary;
  return RouteManager::kAnswerDone;
}

int VX_GetRouteByUniqueIdAsExtendedPoints(int uniqueId,
                                          std::vector<VXExtendedPointRouteInfo>& points) {
  vxApiLog("VX_GetRouteByUniqueIdAsExtendedPoints %d", uniqueId);
  std::shared_ptr<CRoute> route;
  const int32_t found = findSucceededRoute(uniqueId, route);
  if (found != RouteManager::kAnswerDone) {
    return found;
  }
  // A shared lock is enough here because the points are only copied.
  std::shared_lock reading(route->lock);
  if (route->gpsPoints.empty()) {
    return RouteManager::kAnswerNoData;
  }
  points = route->gpsPoints;
  return RouteManager::kAnswerDone;
}

int VX_GetRouteByUniqueIdAsGPSPoints(int uniqueId, std::vector<double>& coordinates) {
  vxApiLog("VX_GetRouteByUniqueIdAsGPSPoints %d", uniqueId);
  std::shared_ptr<CRoute> route;
  const int32_t found = findSucceededRoute(uniqueId, route);
  if (found != RouteManager::kAnswerDone) {
    return found;
  }
  std::shared_lock reading(route->lock);
  // coordinates is emptied before the size check, so a route with fewer than two values answers
  // kAnswerNoData with an empty vector.
  coordinates.clear();
  const std::vector<int32_t>& points = route->mercatorPoints;
  if (points.size() < 2) {
    return RouteManager::kAnswerNoData;
  }
  coordinates.reserve(points.size());
  // Values are taken as x,y pairs: five values give two points and four doubles, and an odd
  // trailing value is skipped. The reserve uses the value count, which equals the output size when
  // the count is even.
  for (std::size_t i = 0; i + 1 < points.size(); i += 2) {
    const vec2<double> geographic = mercatorToGPS(points[i], points[i + 1]);
    coordinates.push_back(geographic.x);
    coordinates.push_back(geographic.y);
  }
  return RouteManager::kAnswerDone;
}

int VX_GetRouteByUniqueIdAsIncidentIds(int uniqueId, VXIncidentsOnRoute& incidents) {
  vxApiLog("VX_GetRouteByUniqueIdAsIncidentIds %d", uniqueId);
  RouteManager* manager = presentRouteManager();
  if (manager == nullptr) {
    return RouteManager::kAnswerShuttingDown;
  }
  // Only the route the manager currently draws is considered; without one the answer is
  // kAnswerRouteFailed whatever the id.
  const std::shared_ptr<CRoute> current = manager->drawnCurrentRoute();
  if (!current) {
    return RouteManager::kAnswerRouteFailed;
  }
  TravellerPosition position;
  MapMatcher* matcher = presentMatcher();
  // While navigating, the id must be the current route's and the matched position is passed.
  // Otherwise the id is not checked here, and the zero position with an empty segment goes to the
  // manager.
  if (matcher != nullptr && matcher->getNavigationMode() != 0) {
    if (current->uniqueId != uniqueId) {
      return RouteManager::kAnswerUnknownRoute;
    }
    position = travellerPosition();
  }
  return manager->getIncidentsOnRoute(uniqueId, position.longitude, position.latitude,
                                      position.segment, incidents);
}

int VX_GetIncidentsOnRouteByUniqueId(
    int uniqueId, std::map<VXIncidentIdAndDistance, VXTrafficIncidentInfo>& incidents,
    int /*option*/) {
  vxApiLog("VX_GetIncidentsOnRouteByUniqueId %d", uniqueId);
  // An engine that is not initialised answers kAnswerNoTraffic before any route is looked up.
  if (!VXEngineState::instance().initialized.load()) {
    return RouteManager::kAnswerNoTraffic;
  }
  VXIncidentsOnRoute onRoute;
  const int found = VX_GetRouteByUniqueIdAsIncidentIds(uniqueId, onRoute);
  if (found != RouteManager::kAnswerDone) {
    return found;
  }
  // The incidents' descriptions come from the custom place layer once it draws traffic.
  incidents.clear();
  return RouteManager::kAnswerNoTraffic;
}

int VX_GetStatusOfLastRouteComputation() {
  vxApiLog("VX_GetStatusOfLastRouteComputation");
  RouteManager* manager = presentRouteManager();
  return manager != nullptr ? manager->getStatusOfLastRouteComputation()
                            : RouteManager::kAnswerShuttingDown;
}

int VX_GetRouteByUniqueIdAsTraversedCountries(int uniqueId, std::vector<std::string>& countries) {
  vxApiLog("VX_GetRouteByUniqueIdAsTraversedCountries %d", uniqueId);
  RouteManager* manager = presentRouteManager();
  return manager != nullptr ? manager->getRouteCountries(uniqueId, countries)
                            : RouteManager::kAnswerShuttingDown;
}

int VX_GetRouteInfo(int uniqueId, VXRouteInfo& info) {
  vxApiLog("VX_GetRouteInfo %d", uniqueId);
  RouteManager* manager = presentRouteManager();
  return manager != nullptr ? manager->getRouteInfo(uniqueId, info)
                            : RouteManager::kAnswerShuttingDown;
}
