// The route server's routes on the routing thread: asking for them and taking them over as
// the computation's route and its alternatives.

#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "shared/vxcc/router/manager/RouteManager.h"
#include "shared/vxcc/router/manager/RouteManagerFlags.h"
#include "shared/vxcc/router/manager/RoutingTileRequests.h"
#include "shared/vxcc/router/route/ComputeFlags.h"
#include "shared/vxcc/router/route/RouteUniqueId.h"
#include "shared/vxcc/router/server/RouteFromServer.h"
#include "shared/vxcc/router/vocabulary/RouteApiCode.h"

namespace {

// The running action bits, and the one the further routes of an answer run under: they
// are alternatives of the first, not modifications of the current route.
constexpr uint32_t kRunningActions = 0x7F;

}  // namespace

int32_t RouteManager::requestServerRoutes(const SRouteSolverInput& input,
                                          std::vector<ServerRouteResult>& results,
                                          bool singleAttempt) {
  // A new request re-arms the flag the host cleared and tells it that nothing hangs.
  if (!internetAvailable_.load()) {
    {
      std::lock_guard guard(mutex_);
      internetAvailable_.store(true);
    }
    routing_tiles::sendHangingNotice(0);
  }
  // A computation stopped before its request is sent sends none: the GET itself looks at
  // the flag only after a failed attempt.
  if (!solver_.keepRunning.load()) {
    return kApiCodeCanceled;
  }
  return requestRouteFromServer(routeServerUrl(), routerServiceName(), routerVersion(), input,
                                results, singleAttempt, &solver_.keepRunning, &internetAvailable_,
                                serverAnswerRoot_);
}

void RouteManager::takeServerRoutes(std::vector<ServerRouteResult>& results,
                                    const SRouteSolverInput& input,
                                    const std::shared_ptr<CRoute>& route,
                                    std::vector<std::shared_ptr<CRoute>>& routes) {
  const std::size_t count = results.size();
  if (count == 0) {
    return;
  }
  {
    std::lock_guard guard(mutex_);
    routes.reserve(count);
  }
  const bool waitForCorridors = input.requestSwitches[routing_tiles::kCorridorSwitch] &&
                                (input.computeFlags & kComputeCorridor) != 0 &&
                                input.requestSwitches[routing_tiles::kWaitForCorridorSwitch];

  const bool complete = computePageByPage(results[0], input, route);
  if (!complete || !waitForCorridors) {
    signalRoute(route);
  }
  if (!complete) {
    return;
  }
  if (count == 1) {
    downloadRouteCorridor(route);
    if (waitForCorridors) {
      signalRoute(route);
    }
    return;
  }

  {
    std::lock_guard guard(mutex_);
    runningFlags_ = (runningFlags_ & ~kRunningActions) | ManagerFlags::kAlternatives;
  }
  for (std::size_t i = 1; i < count && !cancelRequested_.load(); ++i) {
    auto alternative = std::make_shared<CRoute>(generateRouteUniqueId(), routeFolderRoot(input));
    {
      std::lock_guard guard(mutex_);
      routes.push_back(alternative);
    }
    SRouteSolverInput alternativeInput(input);
    // Marked as the alternatives computed on board are: a long one is not reported before
    // it is complete, as if it were the route to start navigating.
    alternativeInput.continueWord = ContinueWord::kAlternative;
    alternativeInput.routeProfile = results[i].routeProfile;
    alternativeInput.oneWayFactors = results[i].segmentPenalties;
    alternativeInput.routeReferences = std::move(results[i].routePieces);
    const bool built = computePageByPage(results[i], alternativeInput, alternative);
    if (!waitForCorridors) {
      signalRoute(alternative);
    }
    if (!built) {
      return;
    }
  }

  if (!waitForCorridors) {
    downloadCorridor(routes);
    return;
  }
  std::vector<std::shared_ptr<CRoute>> ordered;
  {
    std::lock_guard guard(mutex_);
    ordered = routes;
  }
  for (const std::shared_ptr<CRoute>& each : ordered) {
    if (cancelRequested_.load()) {
      break;
    }
    downloadRouteCorridor(each);
    signalRoute(each);
  }
}
