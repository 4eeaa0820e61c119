#include "shared/vxcc/router/route/CRoute.h"
#include "shared/vxcc/router/server/CRouteAsJson.h"

// Replaces `target` with an array holding each via point under the keys the via info reader
// expects; caller identifiers and coordinates are not written.
void CRouteAsJson::writeViaInfo(const CRoute& route, Json::Value& target) const {
  target = Json::Value(Json::arrayValue);
  for (const ViaPointEntry& via : route.viaInfo) {
    Json::Value& entry = target.append(Json::Value(Json::objectValue));
    entry["id"] = via.sequence;
    entry["segDir"] = via.segDir;
    entry["xm"] = via.mercatorX;
    entry["ym"] = via.mercatorY;
    entry["eta2via"] = via.timeToVia;
    entry["dta2via"] = via.distanceToVia;
  }
}
