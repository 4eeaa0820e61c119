#include "shared/vxcc/router/map/CRoutingMap.h"

void CRoutingMap::useLiveTraffic() {}

void CRoutingMap::stopUsingLiveTraffic() {}

void CRoutingMap::trafficUpdateCore(const std::vector<uint32_t>&) {}

void CRoutingMap::trafficCleanUp(const std::vector<uint32_t>&) {}

double CRoutingMap::getIncidentValue(uint32_t) {
  return 0.0;
}

void CRoutingMap::takeTileTraffic(uint32_t, std::vector<RoutingSegment>&) {}
