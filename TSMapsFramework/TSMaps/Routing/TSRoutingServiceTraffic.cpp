// Traffic on a route: the incidents along it, and blocking or rerouting around them.
#include <map>

#include "TSMapsFramework/TSMaps/Common/bridge/TSUtils.h"
#include "TSMapsFramework/TSMaps/Common/route/TSTrafficIncidentUpdateInfo.h"
#include "TSMapsFramework/TSMaps/Routing/TSRoutingService.h"
#include "shared/vxcc/interface/navigation/VXPositioningInterface.h"
#include "shared/vxcc/interface/navigation/VXRouteBlockInterface.h"
#include "shared/vxcc/interface/navigation/VXRouteQueryInterface.h"

namespace {

// Asks the engine for the incidents' descriptions too.
constexpr int kIncidentDescriptions = 1;

}  // namespace

// The engine fills a map keyed by incident id and distance and is asked for descriptions too, so
// incidents come out in that map's key order. Each record is converted, then given the id and the
// distance in meters from its key, not from the record.
std::vector<std::shared_ptr<TSTrafficIncident>> TSRoutingService::trafficIncidentsOnRouteWithID(
    uint32_t routeId) {
  std::map<VXIncidentIdAndDistance, VXTrafficIncidentInfo> records;
  VX_GetIncidentsOnRouteByUniqueId(static_cast<int>(routeId), records, kIncidentDescriptions);
  std::vector<std::shared_ptr<TSTrafficIncident>> incidents;
  incidents.reserve(records.size());
  for (const auto& [where, record] : records) {
    auto incident = TSUtils::trafficIncidentWithVXTrafficIncidentInfo(record);
    incident->setIncidentId(where.incidentId);
    incident->setDistanceInMeters(where.distance);
    incidents.push_back(std::move(incident));
  }
  return incidents;
}

// Each update carries only the id and distance from the key and the time from the value, narrowed
// to float as its distance in seconds; no other field is set.
std::vector<std::shared_ptr<TSTrafficIncidentUpdateInfo>>
TSRoutingService::updateTrafficIncidentsOnRouteWithID(uint32_t routeId) {
  VXIncidentsOnRoute records;
  VX_GetRouteByUniqueIdAsIncidentIds(static_cast<int>(routeId), records);
  std::vector<std::shared_ptr<TSTrafficIncidentUpdateInfo>> updates;
  updates.reserve(records.size());
  for (const auto& [where, timeAndLength] : records) {
    auto update = TSTrafficIncidentUpdateInfo::trafficIncidentUpdateInfo();
    update->setIncidentId(where.incidentId);
    update->setDistanceInMeters(where.distance);
    update->setDistanceInSeconds(static_cast<float>(timeAndLength.time));
    updates.push_back(std::move(update));
  }
  return updates;
}

// These three forward straight to the engine, with no lock and no log, unlike the via point and
// road block calls.
void TSRoutingService::blockIncidentWithId(int32_t incidentId) {
  VX_BlockIncident(incidentId);
}

void TSRoutingService::unblockIncidentWithId(int32_t incidentId) {
  VX_UnBlockIncident(incidentId);
}

void TSRoutingService::rerouteWithTrafficInfo() {
  VX_RerouteWithTraffic();
}
