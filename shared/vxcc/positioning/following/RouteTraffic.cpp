#include "shared/vxcc/positioning/following/RouteFollower.h"

void RouteFollower::trafficUpdate(const std::vector<uint32_t>&, int32_t, bool, const GpsPosition&,
                                  const std::function<void(SegmentForMatching&)>&,
                                  IRouteReceiver*) {}
bool RouteFollower::isRouteAffectedByTraffic(const std::shared_ptr<CRoute>&,
                                             const std::vector<uint32_t>&, bool) {
  return false;
}
void RouteFollower::routeTrafficUpdate(float, float, const SegmentForMatching&) {}
bool RouteFollower::isRouteAffectedAhead(const SegmentForMatching&) { return false; }
void RouteFollower::rerouteWithTraffic(IRouteReceiver*, const GpsPosition&,
                                       const SegmentForMatching&) {}
