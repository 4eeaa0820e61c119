// The solver's switches of live traffic and its requests to the traffic source. They run on
// any thread under the solver's mutex; the computing thread reads the switch without it.

#include <algorithm>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <vector>

#include "shared/vxcc/base/log/EngineLog.h"
#include "shared/vxcc/router/map/CRoutingMap.h"
#include "shared/vxcc/router/route/CRoute.h"
#include "shared/vxcc/router/solver/RouteSolver.h"
#include "shared/vxcc/traffic/RoutingTrafficSource.h"

void RouteSolver::requestTraffic(float longitude, float latitude) {
  if (ignoreLiveTraffic)
    return;
  engineLog(EngineLogModule::Router, "CC requestTraffic() start");
  std::lock_guard<std::mutex> lock(mutex);
  engineLog(EngineLogModule::Router, "CC requestTraffic() started");
  if (trafficEnabled.load() && trafficManager)
    trafficManager->requestTrafficForNavigation(longitude, latitude);
  engineLog(EngineLogModule::Router, "CC requestTraffic() ended");
}

void RouteSolver::useLiveTraffic(int32_t mode) {
  if (ignoreLiveTraffic)
    return;
  engineLog(EngineLogModule::Router, "useLiveTraffic() start");
  std::lock_guard<std::mutex> lock(mutex);
  engineLog(EngineLogModule::Router, "useLiveTraffic() started");
  if (!trafficEnabled.load())
    trafficManager = runningRoutingTrafficSource();
  trafficMode.store(mode);
  trafficEnabled.store(true);
  if (routingMap)
    routingMap->useLiveTraffic();
  engineLog(EngineLogModule::Router, "useLiveTraffic() ended");
}

void RouteSolver::stopUsingLiveTraffic() {
  if (ignoreLiveTraffic)
    return;
  engineLog(EngineLogModule::Router, "stopUsingLiveTraffic() start");
  std::lock_guard<std::mutex> lock(mutex);
  engineLog(EngineLogModule::Router, "stopUsingLiveTraffic() started");
  // Also without a source: the switch would otherwise stay on for good.
  if (trafficEnabled.load()) {
    trafficEnabled.store(false);
    trafficManager.reset();
    if (routingMap)
      routingMap->stopUsingLiveTraffic();
  }
  engineLog(EngineLogModule::Router, "stopUsingLiveTraffic() ended");
}

int32_t RouteSolver::prefetchRouteTraffic(int32_t firstElement, const CRoute& route) {
  if (!trafficEnabled.load())
    return 0;
  std::shared_ptr<RoutingTrafficSource> source;
  {
    std::lock_guard<std::mutex> lock(mutex);
    source = trafficManager;
  }
  if (!source)
    return 0;
  std::vector<uint32_t> tiles;
  {
    std::shared_lock<std::shared_mutex> read(route.lock);
    for (std::size_t i = static_cast<std::size_t>(std::max(firstElement, 0));
         i < route.elements.size(); ++i) {
      tiles.push_back(static_cast<uint32_t>(route.elements[i].tileId) & 0x3FFFF);
    }
  }
  // Asked outside the route's lock: the source may take its own.
  for (const uint32_t tile : tiles)
    source->getFlowTileForRouting(tile);
  return 0;
}
