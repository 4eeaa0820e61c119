/*
 * Keeps the matcher's followed route in step with the route manager. acknowledgeRoute adopts an
 * offered route through takeRoute, resolves a pending reroute once onRouteSignaled has flagged it,
 * and reports the destination. countRouteMiss marks the route left after enough unmatched
 * positions; requestReroute then asks the manager for a new route and drops the current one until
 * it arrives. findRouteItem matches a segment to the route's items using the helpers in the
 * anonymous namespace. route_ is written only through setRoute under routeHandleMutex_, and
 * routeSignalled_ only under followerMutex_, because both are touched from other threads.
 */
#include "shared/vxcc/positioning/following/RouteFollower.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <shared_mutex>
#include <utility>

#include "shared/vxcc/advice/TsAdvisor.h"
#include "shared/vxcc/base/callbacks/VXCallbackRegistry.h"
#include "shared/vxcc/base/log/EngineLog.h"
#include "shared/vxcc/base/projection/PolylineDistance.h"
#include "shared/vxcc/data/access/MapAccess.h"
#include "shared/vxcc/positioning/records/PositioningGeometry.h"
#include "shared/vxcc/router/manager/IRouteReceiver.h"
#include "shared/vxcc/router/manager/RouteManager.h"
#include "shared/vxcc/router/route/CRoute.h"

namespace {

// The routing profile value that marks a route as pedestrian in takeRoute, which then lets items
// match in either direction.
constexpr int32_t kPedestrianProfile = 2;
// The requesting component of the road tiles the traffic test reads.
constexpr uint8_t kTrafficTileComponent = 2;
// Mercator units a position may lie nearer the piece towards a segment's missing end than
// the item's first piece and still count as on the item.
constexpr float kMissingEndTolerance = 20.0f;

// Holds the lag base and factor for the position correction, and the number of misses after which
// countRouteMiss counts the route as left. The three presets serve kinds 0 to 2 of
// setGpsTuningParameters.
struct Tuning {
  double lagBase;
  double lagFactor;
  int32_t routeMissLimit;
};
constexpr Tuning kTolerantTuning{21.0, 2.1, 6};
constexpr Tuning kDefaultTuning{12.5, 1.0, 3};
constexpr Tuning kQuickTuning{12.5, 1.0, 2};

// Requires the same tile, and the item's segDir shifted right by one must equal the segment's
// index, so the lowest bit of segDir plays no part.
bool itemOnSegment(const RouteItem& item, const SBriefSegment& segment) {
  return item.tileId == segment.tileId && (item.segDir >> 1) == segment.segmentIndex;
}

// The item's direction agrees with the course: its piece nearest the position heads within
// 90 whole degrees of it. Items of fewer than two points have no direction to disagree.
bool headsAlongCourse(const RouteItem& item, const GpsPosition& position) {
  std::size_t piece = 0;
  float distance = 0.0f;
  const MercatorPosition at{position.x, position.y};
  if (!nearestPiece(at, item.points, piece, distance)) {
    return true;
  }
  const double bearing = pieceBearing(item.points[piece], item.points[piece + 1]);
  // Truncation lets a difference of 90.9° still agree, while 91° does not.
  return std::trunc(headingDifference(bearing, position.course)) <= 90.0;
}

// Where the item's polyline holds the point; -1 when it does not.
int32_t pointPlace(const RouteItem& item, MercatorPosition point) {
  // Finds the first matching point, so repeated points give the earliest place.
  const auto found = std::find(item.points.begin(), item.points.end(), point);
  return found == item.points.end() ? -1 : static_cast<int32_t>(found - item.points.begin());
}

// Whether the matched segment's piece lies on the item: both its ends on the item's
// polyline, or one of them where the item begins or ends.
bool pieceOnItem(const RouteItem& item, const GpsPosition& position,
                 const SegmentForMatching& segment) {
  const auto& ends = segment.points;
  const int32_t first = segment.pointIndex;
  const bool hasFirst = first >= 0 && static_cast<std::size_t>(first) < ends.size();
  const bool hasSecond = first >= 0 && static_cast<std::size_t>(first) + 1 < ends.size();
  const int32_t placeA = hasFirst ? pointPlace(item, ends[first]) : -1;
  const int32_t placeB = hasSecond ? pointPlace(item, ends[first + 1]) : -1;
  // Both ends of the segment's piece lying on the item is enough.
  if (placeA >= 0 && placeB >= 0) {
    return true;
  }
  // When neither end is found, only a single-point item is accepted, since it has no piece to
  // compare.
  if (placeA < 0 && placeB < 0) {
    return item.points.size() == 1;
  }
  const int32_t place = placeA >= 0 ? placeA : placeB;
  // When the one end found is at place 1, the other may lie before the item's start. The item
  // still holds when the position is nearer its first piece than the piece from its first point to
  // the missing end, plus the tolerance.
  if (place == 1) {
    const bool missingKnown = placeA >= 0 ? hasSecond : hasFirst;
    // The missing end must exist among the segment's points; an index past them fails.
    if (!missingKnown) {
      return false;
    }
    const MercatorPosition missing = placeA >= 0 ? ends[first + 1] : ends[first];
    const MercatorPosition at{position.x, position.y};
    return pieceDistance(at, item.points[0], item.points[1]) <
           pieceDistance(at, item.points[0], missing) + kMissingEndTolerance;
  }
  // Otherwise the found end must be the item's second-to-last point, so the missing one continues
  // past the item's end. With four points, place 2 passes and places 0 and 3 do not.
  return item.points.size() >= 2 && static_cast<std::size_t>(place) == item.points.size() - 2;
}

}  // namespace

// tileBoxLookup_ is set only when map access is given; setTileBoxLookup can replace it later.
RouteFollower::RouteFollower(VisualAdviceCache& adviceFiles, RouteManager* routeManager,
                             MapAccess* mapAccess)
    : adviceFiles_(adviceFiles), routeManager_(routeManager) {
  matchedSegment_.pointIndex = 0;
  if (mapAccess != nullptr) {
    tileBoxLookup_ = [mapAccess](uint32_t tileId, TileBox& tileBox) {
      // Never waits: a tile not on the device is asked for and counts as not at hand.
      const std::shared_ptr<RoadTile> tile =
          mapAccess->getRoadTile(0, tileId, kTrafficTileComponent, 0);
      if (!tile) {
        return false;
      }
      tileBox = tile->box;
      return true;
    };
  }
}

// Returns the handle by value under the small lock, so another thread keeps the route alive while
// setRoute replaces it.
std::shared_ptr<CRoute> RouteFollower::routeCopy() const {
  std::lock_guard guard(routeHandleMutex_);
  return route_;
}

void RouteFollower::setRoute(std::shared_ptr<CRoute> route) {
  std::lock_guard guard(routeHandleMutex_);
  route_ = std::move(route);
}

// Null when there is no route manager.
std::shared_ptr<CRoute> RouteFollower::usableCurrentRoute() {
  return routeManager_ != nullptr ? routeManager_->tryReadFollowableRoute() : nullptr;
}

void RouteFollower::onRouteSignaled() {
  std::lock_guard guard(followerMutex_);
  routeSignalled_ = true;
}

// All three outputs start false and stay so on the early return.
void RouteFollower::acknowledgeRoute(int32_t navigationMode, bool& routeChanged, bool& rerouted,
                                     bool& freeDriveEvent) {
  engineLog(EngineLogModule::MapMatcher, "Acknowledging route");
  routeChanged = false;
  rerouted = false;
  freeDriveEvent = false;
  if (routeLeft || navigationMode == 0) {
    return;
  }
  const std::shared_ptr<CRoute> offered = usableCurrentRoute();
  // A pending reroute is judged only after onRouteSignaled has flagged a signal, which is consumed
  // here. Success marks rerouted. A status that is neither success nor in progress sets routeLeft
  // again and clears the pending flag, returning before any route is taken so the next
  // requestReroute asks again. While in progress, or without an offered route, it falls through.
  if (reroutePending) {
    std::unique_lock guard(followerMutex_);
    if (routeSignalled_) {
      routeSignalled_ = false;
      engineLog(EngineLogModule::MapMatcher, "Checking status of reroute");
      if (offered) {
        RouteStatus status = eUNDEFINED_STATUS;
        {
          std::shared_lock read(offered->lock);
          status = offered->status;
        }
        if (status == eSUCCESS) {
          rerouted = true;
        } else if (status != eIN_PROGRESS) {
          engineLog(EngineLogModule::MapMatcher, "Resending reroute %d", static_cast<int>(status));
          routeLeft = true;
          reroutePending = false;
          return;
        }
      }
    }
  }
  // The offered route is taken when the reroute succeeded, when its id differs from the followed
  // route's, or, with no route followed, when it is not the one last left or finished. This keeps
  // a route that was just abandoned from being taken again.
  if (offered && (rerouted || (route_ ? route_->uniqueId != offered->uniqueId
                                      : offered->uniqueId != lastLeftRouteId_))) {
    takeRoute(offered);
    routeChanged = true;
  }
  if (!route_) {
    pedestrianRoute = false;
  } else if (!destinationReported && advanceRan && currentAdvisor()->destinationReached) {
    // The destination is reported once per route, and only after advance has run on it. The id is
    // remembered so the same route is not taken over again, and the route is dropped, which the
    // caller sees as a free-drive event.
    lastLeftRouteId_ = route_->uniqueId;
    destinationReported = true;
    engineLog(EngineLogModule::MapMatcher, "Callback: destination reached");
    viaPointState = 0;
    VXCallbackRegistry::instance().invoke<VXDestinationReachedCallback>(kDestinationReachedSlot);
    routeLeft = false;
    reroutePending = false;
    resetRouteState();
    setRoute(nullptr);
    freeDriveEvent = true;
  }
  engineLog(EngineLogModule::MapMatcher, "ROUTE: %s", route_ ? "YES" : "NO");
}

// Reads the destination, profile and duration under the route's shared lock, then resets progress
// so following starts from the first item. route is dereferenced at once, so it must not be null.
void RouteFollower::takeRoute(std::shared_ptr<CRoute> route) {
  {
    std::shared_lock read(route->lock);
    const vec2<double> destination = mercatorToGPS(route->destinationX, route->destinationY);
    engineLog(EngineLogModule::MapMatcher, "Changing route object: destination = %f %f",
              destination.y, destination.x);
    pedestrianRoute = route->input.routeProfile.profile == kPedestrianProfile;
    trafficRouteDuration.store(route->duration);
  }
  reroutePending = false;
  viaPointState = 0;
  setRoute(std::move(route));
  matchedRouteItem_.reset();
  currentItemIndex = 0;
  destinationReported = false;
  advanceRan = false;
  currentAdvisor()->onRouteAcknowledged();
}

// Misses are ignored while seeking. The route counts as left when the count reaches
// routeMissLimit_ exactly, or at once with force; with the default limit 3 that is the third miss.
// The count then restarts at 0 and routeLeftCount_ grows by one.
void RouteFollower::countRouteMiss(bool force) {
  if (seekRoute) {
    return;
  }
  engineLog(EngineLogModule::MapMatcher, "Route might be left soon");
  ++routeMissCount_;
  if (!force && routeMissCount_ != routeMissLimit_) {
    return;
  }
  engineLog(EngineLogModule::MapMatcher, "Route left. Request rerouting");
  routeLeft = true;
  if (route_) {
    lastLeftRouteId_ = route_->uniqueId;
  }
  routeMissCount_ = 0;
  ++routeLeftCount_;
}

// Acts at most once per leaving: not while seeking, not before the route counts as left, and not
// while a request is pending.
void RouteFollower::requestReroute(IRouteReceiver* requester, const GpsPosition& rawPosition,
                                   const SegmentForMatching& segment) {
  engineLog(EngineLogModule::MapMatcher, "m_bSeekRoute is %s", seekRoute ? "true" : "false");
  if (seekRoute || !routeLeft || reroutePending) {
    return;
  }
  routeLeft = false;
  // Tells the route manager which item was followed last. The index is checked against the items
  // under the route's shared lock, so an out-of-range index passes nothing.
  if (route_ && currentItemIndex >= 0 && routeManager_ != nullptr) {
    std::shared_ptr<RouteItem> item;
    {
      std::shared_lock read(route_->lock);
      if (static_cast<std::size_t>(currentItemIndex) < route_->items.size()) {
        item = route_->items[currentItemIndex];
      }
    }
    if (item) {
      routeManager_->setFollowedItem(route_, item);
    }
  }
  if (route_) {
    lastLeftRouteId_ = route_->uniqueId;
  }
  // The manager gets the raw position as float longitude and latitude, and a traffic flag of 1
  // when the host asked for a traffic reroute. The flag is then cleared so later requests are
  // plain.
  adviceFiles_.clear();
  if (routeManager_ != nullptr) {
    routeManager_->requestRerouting(static_cast<float>(rawPosition.longitude),
                                    static_cast<float>(rawPosition.latitude), segment, route_,
                                    trafficReroute_ ? 1 : 0, requester);
  }
  trafficReroute_ = false;
  routeLeft = false;
  // Following stops until the new route arrives: the route is dropped and reroutePending is set
  // for acknowledgeRoute to resolve, and the raw position and segment are kept for later reads.
  resetRouteState();
  setRoute(nullptr);
  reroutePending = true;
  poiSkip = true;
  reroutePosition_ = rawPosition;
  rerouteSegment_ = segment;
  engineLog(EngineLogModule::MapMatcher, "Rerouting called");
}

// Scans items in route order under the route's shared lock, from the current index (a negative one
// counts as 0), or from the first item with searchAll. relaxed takes the first item on the
// segment. Otherwise the item must head along the course, except on pedestrian routes, and the
// matched piece must lie on it.
std::shared_ptr<RouteItem> RouteFollower::findRouteItem(const GpsPosition& position,
                                                        const SegmentForMatching& segment,
                                                        bool relaxed, bool searchAll) {
  if (!route_) {
    return nullptr;
  }
  std::shared_lock read(route_->lock);
  const auto& items = route_->items;
  const std::size_t first = searchAll ? 0 : static_cast<std::size_t>(std::max(currentItemIndex, 0));
  for (std::size_t i = first; i < items.size(); ++i) {
    const std::shared_ptr<RouteItem>& item = items[i];
    if (!item || !itemOnSegment(*item, segment)) {
      continue;
    }
    if (relaxed) {
      return item;
    }
    if (!pedestrianRoute && !headsAlongCourse(*item, position)) {
      continue;
    }
    if (pieceOnItem(*item, position, segment)) {
      return item;
    }
  }
  return nullptr;
}

void RouteFollower::getRoutePoints(std::vector<int32_t>& points) {
  // The vector is cleared first, so it stays empty when there is no usable route, and the copy is
  // made under the route's shared lock.
  points.clear();
  const std::shared_ptr<CRoute> route = usableCurrentRoute();
  if (route) {
    std::shared_lock read(route->lock);
    points = route->mercatorPoints;
  }
}

void RouteFollower::setGpsTuningParameters(int32_t kind, int32_t factor, double base,
                                           int32_t limit) {
  // Kind 3 takes the caller's values, with factor converted to double and limit as given. A
  // non-finite base returns before anything changes, as does an unknown kind.
  Tuning tuning{};
  switch (kind) {
    case 0:
      tuning = kTolerantTuning;
      break;
    case 1:
      tuning = kDefaultTuning;
      break;
    case 2:
      tuning = kQuickTuning;
      break;
    case 3:
      if (!std::isfinite(base)) {
        return;
      }
      tuning = {base, static_cast<double>(factor), limit};
      break;
    default:
      return;
  }
  // All three fields change together, and the miss count is left as it is.
  lagBase_ = tuning.lagBase;
  lagFactor_ = tuning.lagFactor;
  routeMissLimit_ = tuning.routeMissLimit;
}

// Keeps the route itself; callers that drop the route call setRoute(nullptr) after this.
void RouteFollower::resetRouteState() {
  routeState_.currentAdvice = VXAdviceInfoExport{};
  routeState_.nextAdvice = VXAdviceInfoExport{};
  matchedRouteItem_.reset();
  currentItemIndex = 0;
}

// A null item leaves seeking as it was, but the segment is stored either way.
void RouteFollower::setMatchedRouteItem(std::shared_ptr<RouteItem> item,
                                        const SegmentForMatching& segment) {
  if (item) {
    seekRoute = false;
  }
  matchedRouteItem_ = std::move(item);
  matchedSegment_ = segment;
}

// Unlike requestReroute and the destination path, this leaves lastLeftRouteId_ untouched, so
// acknowledgeRoute may take the same route over again.
void RouteFollower::releaseRoute() {
  routeLeft = false;
  reroutePending = false;
  resetRouteState();
  setRoute(nullptr);
}
