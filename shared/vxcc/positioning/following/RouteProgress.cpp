#include "shared/vxcc/positioning/following/RouteFollower.h"

bool RouteFollower::advance(MatchedPosition&, VXRouteState&, bool, int32_t) { return false; }
void RouteFollower::checkViaPoints(const MatchedPosition&) {}
void RouteFollower::fillRouteState(const MatchedPosition&, VXRouteState&, int32_t) {}
void RouteFollower::fillViaPointInfos(VXRouteState&, int32_t) {}
void RouteFollower::correctGpsLag(MatchedPosition&, double) {}
std::optional<MercatorPosition> RouteFollower::getNextRoutePoint(int32_t, int32_t) {
  return std::nullopt;
}
