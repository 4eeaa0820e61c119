// Reachable areas computed by the route server.

#include <memory>
#include <string>

#include <json/json.h>

#include "shared/vxcc/base/log/EngineLog.h"
#include "shared/vxcc/data/access/MapAccess.h"
#include "shared/vxcc/router/manager/RouteManager.h"
#include "shared/vxcc/router/manager/RoutingTileRequests.h"
#include "shared/vxcc/router/server/CRouteAsJson.h"
#include "shared/vxcc/router/server/CRouteServerRequestTs.h"
#include "shared/vxcc/router/server/RequestKind.h"
#include "shared/vxcc/router/server/RouteServerGet.h"
#include "shared/vxcc/router/server/RouteServerUrl.h"
#include "shared/vxcc/router/vocabulary/RouteApiCode.h"

// The input, map version 0 and the server source are set before any request, so even the offline
// failure returns an area carrying them. The query carries the device's current map version, or 0
// without map access. The answer is read into the area only after a successful GET, and the
// reader's code then replaces the GET's code.
int32_t RouteManager::computeDriveHullOnline(const SRouteSolverInput& input,
                                             const std::shared_ptr<CDriveHull>& area) {
  area->setInput(input);
  area->mapVersion = 0;
  area->source = CRouterOutput::kSourceServer;
  if (!routing_tiles::online()) {
    engineLog(EngineLogModule::Router, "App offline, fail.");
    area->setStatus(eAPP_IS_OFFLINE);
    return kApiCodeAppOffline;
  }
  const int32_t mapVersion =
      mapAccess_ != nullptr ? static_cast<int32_t>(mapAccess_->currentVersion()) : 0;
  std::string query;
  CRouteServerRequestTs().buildDriveHullQuery(input, mapVersion, query);
  const std::string url = buildRouteServerUrl(routeServerUrl(), routerServiceName(),
                                              routerVersion(), "en", RequestKind::kDriveHull) +
                          query;
  Json::Value root;
  // The solver's keep-running flag and internetAvailable_ are handed to the GET by address, not by
  // value.
  int32_t code = performRouteServerGet(url, false, &solver_.keepRunning, &internetAvailable_, root);
  if (code == kApiCodeSuccess) {
    code = CRouteAsJson().readDriveHullAnswer(root, area);
  }
  return code;
}
