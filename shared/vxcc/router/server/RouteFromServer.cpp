/*
 * Runs one route request to the server from start to end. It first checks that the engine is
 * online and that the host's internet flag allows the request. It then builds the query from the
 * solver input, puts the calcroute address in front of it, and fetches and parses the answer.
 * Finally it reads the routes out of that answer. The parts value filled by the query builder
 * tells the answer reader which parts of the answer to take.
 */
#include "shared/vxcc/router/server/RouteFromServer.h"

#include "shared/vxcc/base/http/HttpManager.h"
#include "shared/vxcc/router/server/CRouteAsJson.h"
#include "shared/vxcc/router/server/CRouteServerRequestTs.h"
#include "shared/vxcc/router/server/RequestKind.h"
#include "shared/vxcc/router/server/RouteServerGet.h"
#include "shared/vxcc/router/server/RouteServerUrl.h"
#include "shared/vxcc/router/vocabulary/RouteApiCode.h"

int32_t requestRouteFromServer(const std::string& base, const std::string& name,
                               const std::string& version, const SRouteSolverInput& input,
                               std::vector<ServerRouteResult>& routes, bool singleAttempt,
                               const std::atomic<bool>* keepRunning,
                               const std::atomic<bool>* internetAvailable, Json::Value& root) {
  // These checks are repeated inside performRouteServerGet; here they stop the call before any
  // query is built.
  if (!tessara::HTTP::HttpManager::getInstance().isOnline()) {
    return kApiCodeAppOffline;
  }
  if (internetAvailable != nullptr && !internetAvailable->load()) {
    return kApiCodeInternetOff;
  }
  std::string query;
  uint32_t parts = 0;
  CRouteServerRequestTs().buildRouteQuery(input, query, parts);
  // The language segment is always "en" for this request.
  const std::string url =
      buildRouteServerUrl(base, name, version, "en", RequestKind::kRoute) + query;
  const int32_t code =
      performRouteServerGet(url, singleAttempt, keepRunning, internetAvailable, root);
  // On any failure the code is returned as it is, and the routes are left untouched.
  if (code != kApiCodeSuccess) {
    return code;
  }
  return CRouteAsJson().readRouteAnswer(root, parts, input, routes);
}
