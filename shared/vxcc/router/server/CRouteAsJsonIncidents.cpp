#include "shared/vxcc/router/server/CRouteAsJson.h"
#include "shared/vxcc/traffic/TrafficManager.h"

void CRouteAsJson::writeRouteIncidents(const CRoute& /*route*/, Json::Value& target) const {
  if (!TrafficManager::getInstance()) {
    target["error"] = "TrafficManager not initialized. No incidents available";
    return;
  }
  // The traffic manager cannot look incidents up by segment yet, so no route has any.
  target = Json::Value(Json::nullValue);
}
