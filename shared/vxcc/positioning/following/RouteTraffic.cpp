/*
 * Decides whether traffic news touches the followed route and reports how a recomputed route
 * compares with it. trafficUpdate checks the route's widened bounding box against the changed
 * tiles, stores the route's duration as a baseline and asks the route manager for a reroute.
 * routeTrafficUpdate later compares durations against that baseline and reports one of five update
 * types through the traffic callback. rerouteWithTraffic forces a reroute marked as caused by
 * traffic.
 */
#include <cmath>
#include <cstdint>
#include <mutex>
#include <shared_mutex>

#include "shared/vxcc/base/callbacks/VXCallbackRegistry.h"
#include "shared/vxcc/base/log/EngineLog.h"
#include "shared/vxcc/base/numbers/SaturatingTruncate.h"
#include "shared/vxcc/positioning/following/RouteFollower.h"
#include "shared/vxcc/router/manager/RouteManager.h"
#include "shared/vxcc/router/route/CRoute.h"

namespace {

// Seconds by which a fresh route must beat the followed one to be offered.
constexpr float kFasterRouteSeconds = 180.0f;
// Seconds the followed route's duration may change before it is reported.
constexpr float kDurationChangeSeconds = 10.0f;
// The reason passed with every traffic reroute request.
constexpr int32_t kTrafficReason = 1;

enum TrafficUpdateType : int32_t {
  kDurationChanged = 0,
  kDurationChangedFasterRoute = 1,
  kFasterRoute = 2,
  kTrafficAhead = 3,
  kTrafficAheadFasterRoute = 4,
};

}  // namespace

void RouteFollower::trafficUpdate(
    const std::vector<uint32_t>& tileIds, int32_t navigationMode, bool attached,
    const GpsPosition& rawPosition,
    const std::function<void(SegmentForMatching&)>& copyMatchedSegment, IRouteReceiver* requester) {
  // The flag stays set when navigation mode is 0, marking an update that was not acted on.
  trafficUpdateDeferred = true;
  if (navigationMode == 0) {
    return;
  }
  trafficUpdateDeferred = false;
  const std::shared_ptr<CRoute> route = routeCopy();
  if (!isRouteAffectedByTraffic(route, tileIds, attached)) {
    return;
  }
  SegmentForMatching segment;
  copyMatchedSegment(segment);
  if (!route || routeManager_ == nullptr) {
    return;
  }
  {
    std::shared_lock read(route->lock);
    // The duration before rerouting is the baseline routeTrafficUpdate compares against.
    trafficRouteDuration = route->duration;
  }
  routeManager_->requestRerouting(static_cast<float>(rawPosition.longitude),
                                  static_cast<float>(rawPosition.latitude), segment, route,
                                  kTrafficReason, requester);
}

bool RouteFollower::isRouteAffectedByTraffic(const std::shared_ptr<CRoute>& route,
                                             const std::vector<uint32_t>& tileIds, bool attached) {
  if (!route || !attached) {
    return false;
  }
  engineLog(EngineLogModule::MapMatcher, "isRouteAffectedByTraffic() ?");
  engineLog(EngineLogModule::Router, "trafficUpdateCore() started");
  int64_t minX = 0;
  int64_t minY = 0;
  int64_t maxX = 0;
  int64_t maxY = 0;
  {
    std::shared_lock read(route->lock);
    if (!route->mercBBox.valid()) {
      engineLog(EngineLogModule::MapMatcher, "isRouteAffectedByTraffic(): NO!");
      return false;
    }
    minX = route->mercBBox.minimum.x;
    minY = route->mercBBox.minimum.y;
    maxX = route->mercBBox.maximum.x;
    maxY = route->mercBBox.maximum.y;
  }
  // The box widened by a tenth of its size on every side, the far sides first.
  const int64_t wideMaxX = maxX + (maxX - minX) / 10;
  const int64_t wideMaxY = maxY + (maxY - minY) / 10;
  // The near sides widen by a tenth of the already widened span; example: x from 1000 to 2000
  // becomes 890 to 2100.
  const int64_t wideMinX = minX - (wideMaxX - minX) / 10;
  const int64_t wideMinY = minY - (wideMaxY - minY) / 10;
  for (const uint32_t tileId : tileIds) {
    TileBox tile;
    // Tiles the lookup cannot resolve, and all tiles when there is no lookup, are skipped; a tile
    // counts when its box overlaps the widened box, edges included.
    if (tileBoxLookup_ && tileBoxLookup_(tileId, tile) && tile.y0 <= wideMaxY &&
        wideMinX <= tile.x1 && wideMinY <= tile.y1 && tile.x0 <= wideMaxX) {
      engineLog(EngineLogModule::MapMatcher, "isRouteAffectedByTraffic(): YES!");
      return true;
    }
  }
  engineLog(EngineLogModule::MapMatcher, "isRouteAffectedByTraffic(): NO!");
  return false;
}

void RouteFollower::routeTrafficUpdate(float newDuration, float newRouteDuration,
                                       const SegmentForMatching& matchedSegment) {
  const bool affected = isRouteAffectedAhead(matchedSegment);
  // Example: 1500 s for the followed route against 1300 s for the fresh one is 200 s, enough to
  // offer the fresh one.
  const bool faster = newDuration - newRouteDuration > kFasterRouteSeconds;
  const float storedDuration = trafficRouteDuration.load();
  // Traffic ahead outranks a duration change, which outranks a faster route alone; example:
  // baseline 1200, new 1215 and fresh 1000 make a 15 s change and a 215 s gain, giving type 1.
  int32_t type = 0;
  if (affected) {
    type = faster ? kTrafficAheadFasterRoute : kTrafficAhead;
  } else if (std::fabs(newDuration - storedDuration) > kDurationChangeSeconds) {
    type = faster ? kDurationChangedFasterRoute : kDurationChanged;
  } else if (faster) {
    type = kFasterRoute;
  } else {
    return;
  }
  // Durations reach the callback as whole numbers.
  const VXTrafficUpdateData update{type, saturatingTruncate(storedDuration),
                                   saturatingTruncate(newDuration),
                                   saturatingTruncate(newRouteDuration)};
  VXCallbackRegistry::instance().invoke<VXTrafficUpdateCallback>(kTrafficUpdateSlot, &update);
}

bool RouteFollower::isRouteAffectedAhead(const SegmentForMatching&) {
  // The routing map looks up the traffic of the route's segments ahead but never reports
  // any, so no traffic lies ahead while the route is followed.
  return false;
}

void RouteFollower::rerouteWithTraffic(IRouteReceiver* requester, const GpsPosition& rawPosition,
                                       const SegmentForMatching& matchedSegment) {
  if (!route_) {
    return;
  }
  // The flag is on only for the span of requestReroute, which runs with it set.
  trafficReroute_ = true;
  countRouteMiss(true);
  requestReroute(requester, rawPosition, matchedSegment);
  trafficReroute_ = false;
}
