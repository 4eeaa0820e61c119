/*
 * Runs one route computation in onboard, online or hybrid mode and logs its request.
 * computeOnboard creates the route if the caller passes none, runs the solver and marks the
 * route's source. finishOnboardComputation then works under the manager mutex: it turns a success
 * into a cancellation when a clear or map update is pending, and exposes the route unless it is a
 * traffic reroute. It then reports the route and may go on to alternatives. computeOnline asks the
 * server and hands its answer to takeServerRoutes. computeHybrid tries onboard first, then may
 * fall back to the server or swap in a faster server route.
 */
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "shared/vxcc/base/http/HttpManager.h"
#include "shared/vxcc/base/log/EngineLog.h"
#include "shared/vxcc/router/manager/HybridRules.h"
#include "shared/vxcc/router/manager/RouteManager.h"
#include "shared/vxcc/router/manager/RouteManagerFlags.h"
#include "shared/vxcc/router/route/RouteUniqueId.h"
#include "shared/vxcc/router/vocabulary/HybridRouteRules.h"
#include "shared/vxcc/router/vocabulary/RouteApiCode.h"

namespace {

// Start segment direction 2 runs from the segment's second node to its first.
constexpr int32_t kToFrom = 2;

const char* tollText(const SRouteProfile& profile) {
  return profile.avoidTollRoads ? " Avoid toll roads." : " Use toll roads.";
}
const char* highwayText(const SRouteProfile& profile) {
  return profile.avoidHighways ? " Avoid highways." : " Use highways.";
}
const char* ferryText(const SRouteProfile& profile) {
  return profile.avoidFerryLines ? " Avoid ferry lines." : " Use ferry lines.";
}

// A start imposed on a segment, as a rerouting has it.
bool imposedStart(const SRouteSolverInput& input) {
  // A negative tile id or a negative segment index means no imposed start; only both being
  // non-negative counts.
  return input.startSegment.tileId >= 0 && input.startSegment.segmentIndex >= 0;
}

// The request as a computation's log shows it, each line led by `prefix`; the line of the
// route count ends in `countEnding`.
void logRequest(const SRouteSolverInput& input, const char* prefix, const char* countEnding) {
  const SRouteProfile& profile = input.routeProfile;
  // The geo arrays hold longitude at index 0 and latitude at index 1, so they are printed in
  // swapped order to match the (lat,long) label.
  engineLog(EngineLogModule::Router, "%s: start (lat,long)=(%f, %f)", prefix,
            static_cast<double>(input.startGeo[1]), static_cast<double>(input.startGeo[0]));
  engineLog(EngineLogModule::Router, "%s: destination (lat,long)=(%f, %f)", prefix,
            static_cast<double>(input.destinationGeo[1]),
            static_cast<double>(input.destinationGeo[0]));
  engineLog(EngineLogModule::Router,
            "%s: Route mode (0-car fast, 1-car short, 2-ped, 3-bike) is %d", prefix,
            profile.profile);
  engineLog(EngineLogModule::Router, "%s: %s", prefix, tollText(profile));
  engineLog(EngineLogModule::Router, "%s: %s", prefix, highwayText(profile));
  engineLog(EngineLogModule::Router, "%s: %s", prefix, ferryText(profile));
  // countEnding lets the online log close this line with a period, while logCalculationInfo passes
  // an empty ending.
  engineLog(EngineLogModule::Router, "%s: Calculate %d route(s)%s", prefix,
            input.alternatives.count, countEnding);
  engineLog(EngineLogModule::Router, "%s: reroute: %s", prefix,
            imposedStart(input) ? " yes!" : "no");
}

// The format receives the direction text first, then the tile, segment and point. Direction
// kToFrom prints "to-from"; any other value prints "from-to".
void logImposedStart(const SRouteSolverInput& input, const char* format) {
  engineLog(EngineLogModule::Router, format,
            input.startSegment.direction == kToFrom ? "to-from" : "from-to",
            input.startSegment.tileId, input.startSegment.segmentIndex,
            input.startSegment.pointIndex);
}

}  // namespace

// Only a computation whose flags include kComputeFullTiles gets the temp folder as its route's
// folder root. Any other computation gets an empty root.
std::string RouteManager::routeFolderRoot(const SRouteSolverInput& input) const {
  return (input.computeFlags & kComputeFullTiles) != 0 ? routeTempFolder_ : std::string();
}

// Either track routing or the connection mode is logged: connectionMode 1 reads as onboard, 0 as
// online, and any other value as hybrid. The quality level and any imposed start are logged in
// both cases.
void RouteManager::logCalculationInfo(const SRouteSolverInput& input) {
  if (!input.trackCoordinates.empty()) {
    engineLog(EngineLogModule::Router, "Routing on tracks will be launched.");
  } else {
    engineLog(EngineLogModule::Router, "%s",
              input.connectionMode == 1   ? "Onboard Computation:"
              : input.connectionMode == 0 ? "Online Computation:"
                                          : "Hybrid Computation:");
    logRequest(input, "logCalculationInfo", "");
  }
  engineLog(EngineLogModule::Router,
            "Routing quality level (0 Ultra, 1 High, 2 Medium, 3 Low) is: %d", solver_.routerKind);
  if (imposedStart(input)) {
    engineLog(EngineLogModule::Router, "Imposed start, like in rerouting.");
    logImposedStart(input, "%s tile=%d segment=%d point= %d");
  }
}

// A null route is replaced by a new route with a fresh unique id, appended to routes, so the
// caller reads back the route created here. The solver's returned status is passed on, while the
// log shows route->status.
RouteStatus RouteManager::computeOnboard(const SRouteSolverInput& input,
                                         std::shared_ptr<CRoute>& route,
                                         std::vector<std::shared_ptr<CRoute>>& routes) {
  if (route == nullptr) {
    route = std::make_shared<CRoute>(generateRouteUniqueId(), routeFolderRoot(input));
    routes.push_back(route);
  }
  const RouteStatus status = solver_.RouteOnboard(input, *route, false);
  // The solver leaves the source to its caller: the report names the mode by it.
  route->source = CRouterOutput::kSourceOnboard;
  engineLog(EngineLogModule::Router, "Onboard Computation finished.");
  engineLog(EngineLogModule::Router, "Internal status %d, %s", route->status,
            getRouteStatusName(route->status));
  return status;
}

// The steps run in a fixed order: the traffic request, the computation when computed is false, the
// pending-flag check and exposure under the mutex, the report, and last the alternatives.
// computeHybrid passes true because it has already run the onboard computation.
void RouteManager::finishOnboardComputation(const SRouteSolverInput& input,
                                            std::shared_ptr<CRoute>& route,
                                            std::vector<std::shared_ptr<CRoute>>& routes,
                                            bool computed) {
  if (input.needsLiveTraffic()) {
    // Traffic is requested around the start, longitude first, as startGeo stores it.
    solver_.requestTraffic(input.startGeo[0], input.startGeo[1]);
  }
  if (!computed) {
    computeOnboard(input, route, routes);
  }
  {
    std::lock_guard guard(mutex_);
    // A clear posted after the solver's last look at its keep-running flag, or before the
    // computation counted as running, stopped nothing: the route counts as cancelled.
    if (route->status == eSUCCESS &&
        (pendingFlags_ & (ManagerFlags::kClearRoutes | ManagerFlags::kMapUpdate)) != 0) {
      route->setStatus(eCOMPUTATION_CANCELED);
    }
    // A traffic reroute's route is never exposed here, even on success; onRouteFinished still
    // reports it below.
    if (route->status == eSUCCESS && input.continueWord != ContinueWord::kTrafficRerouting) {
      exposeListedRoute(route);
    }
  }
  // The status is read before onRouteFinished, so the alternatives decision rests on the status
  // the report was given.
  const RouteStatus status = route->status;
  onRouteFinished(route);
  // Alternatives follow only a success, and only when alternatives.kind is non-zero. They receive
  // cancelRequested_ by address.
  if (status == eSUCCESS && input.alternatives.kind != 0) {
    solver_.computeRouteWithAlternatives(routeFolderRoot(input), input, route, routes,
                                         &cancelRequested_);
  }
}

// The api code is always stored on the route. The server routes are taken only on kApiCodeSuccess;
// otherwise the route keeps whatever status it had.
void RouteManager::computeOnline(const SRouteSolverInput& input, std::shared_ptr<CRoute>& route,
                                 std::vector<std::shared_ptr<CRoute>>& routes) {
  engineLog(EngineLogModule::Router, "Online routing");
  logRequest(input, "Online Computation", ".");
  if (imposedStart(input)) {
    logImposedStart(input, "%s tile=%d segment=%d point=%d");
  }

  // The keep-running flag was armed when the command was taken: arming it again here would
  // lose a clear posted since.
  std::vector<ServerRouteResult> results;
  const int32_t api = requestServerRoutes(input, results, false);
  // Unlike computeOnboard, a route created here replaces the whole list rather than being
  // appended, and the list is changed under mutex_.
  if (route == nullptr) {
    route = std::make_shared<CRoute>(generateRouteUniqueId(), routeFolderRoot(input));
    std::lock_guard guard(mutex_);
    routes.clear();
    routes.push_back(route);
  }
  route->apiCode = api;
  if (api == kApiCodeSuccess) {
    takeServerRoutes(results, input, route, routes);
    engineLog(EngineLogModule::Router, "Online Computation finished.");
    engineLog(EngineLogModule::Router, " The internal status code is %d %s", route->status,
              getRouteStatusName(route->status));
  } else {
    // The route keeps its status, so that its report carries the api code.
    engineLogError(EngineLogModule::Router, "Getting response from server failed");
  }
}

// Example: the onboard status is success, tiles were missing and the route area is missing, and
// the app is online. The routing rules may then ask the server. If the server's first result is
// faster, the server routes replace the onboard route; otherwise finishOnboardComputation runs
// with computed true.
void RouteManager::computeHybrid(const SRouteSolverInput& input, std::shared_ptr<CRoute>& route,
                                 std::vector<std::shared_ptr<CRoute>>& routes) {
  computeOnboard(input, route, routes);
  const bool tilesMissing = routeMissesTiles(*route);
  engineLog(EngineLogModule::Router, "Hybrid mode: onboard computation finished!");
  engineLog(EngineLogModule::Router, "%s",
            tilesMissing ? "Requested tiles were missing." : "All requested tiles were available.");
  // Identical-with-reference and cancelled results return without finishOnboardComputation, so
  // they are neither exposed nor reported here. Any other failure goes to the server only when
  // tiles were missing and the app is online; otherwise the failed route is left as it is.
  switch (route->status) {
    case eSUCCESS:
      break;
    case eIDENTICAL_WITH_REFERENCE:
      engineLog(EngineLogModule::Router, "Alternative route identical with its reference");
      return;
    case eCOMPUTATION_CANCELED:
      engineLog(EngineLogModule::Router,
                "Computation interrupted by a new (clear or calculation) command");
      return;
    default:
      if (tilesMissing && tessara::HTTP::HttpManager::getInstance().isOnline()) {
        engineLog(EngineLogModule::Router,
                  "On-board route failed, possible due to missing chunks, falling back to server");
        computeOnline(input, route, routes);
      }
      return;
  }
  const bool online = tessara::HTTP::HttpManager::getInstance().isOnline();
  // The third argument is true only when tiles were missing and the solver also finds the route
  // area missing.
  if (routingRulesAskServer(input, *route, tilesMissing && solver_.isRouteAreaMissing(input),
                            online)) {
    std::vector<ServerRouteResult> results;
    // Only the first server result is compared, by duration, with the onboard route. A failed
    // request, an empty answer or a slower server route keeps the onboard route.
    const int32_t api = requestServerRoutes(input, results, true);
    if (api == kApiCodeSuccess && !results.empty() &&
        isServerRouteFaster(results[0].duration, route->duration)) {
      engineLog(EngineLogModule::Router, "Routing rules: take the route from server: it's better: ");
      engineLog(EngineLogModule::Router, "Routing rules: %f seconds route-duration on client",
                static_cast<double>(route->duration));
      engineLog(EngineLogModule::Router, "Routing rules: %f seconds route-duration on server",
                static_cast<double>(results[0].duration));
      takeServerRoutes(results, input, route, routes);
      return;
    }
  }
  finishOnboardComputation(input, route, routes, true);
}
