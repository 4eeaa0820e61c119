/*
 * Moves a followed route forward with each matched position and builds the state that route
 * following reports. advance records the matched item, runs checkViaPoints, updates the advisor's
 * advice and speed check, then calls fillRouteState, which takes the current and next advice, sums
 * the distance left and ends with fillViaPointInfos. correctGpsLag separately pushes a matched
 * position ahead along the route by a speed-dependent lag. Route data is read under the route's
 * shared lock and advice under the advisor's mutex, and the via point index and state persist on
 * the route and the follower between calls.
 */
#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <string_view>

#include "shared/vxcc/advice/TsAdvice.h"
#include "shared/vxcc/advice/TsAdvisor.h"
#include "shared/vxcc/advice/VXAdviceInfoExport.h"
#include "shared/vxcc/base/callbacks/VXCallbackRegistry.h"
#include "shared/vxcc/base/log/EngineLog.h"
#include "shared/vxcc/base/numbers/SaturatingTruncate.h"
#include "shared/vxcc/base/projection/PolylineDistance.h"
#include "shared/vxcc/positioning/following/RouteFollower.h"
#include "shared/vxcc/positioning/records/PositioningGeometry.h"
#include "shared/vxcc/router/manager/RouteManager.h"
#include "shared/vxcc/router/route/CRoute.h"

namespace {

// Metres within which a via point on a passed item counts as reached at once.
constexpr double kViaReachedMetres = 30.0;
// A piece shorter than this has no trustworthy bearing of its own.
constexpr double kShortPieceMetres = 5.0;
// The lagging fixes are moved ahead only along a route heading within this of the course.
constexpr double kLagMaxTurnDegrees = 80.0;
// Degree-to-radian and radian-to-degree factors, and the equatorial and polar radii in metres,
// used by the flat offset at the end of correctGpsLag.
constexpr double kRadians = 0.0174532925;
constexpr double kDegrees = 57.2957795;
constexpr double kEquatorRadius = 6378137.0;
constexpr double kPolarRadius = 6356752.0;

GpsPosition placeAt(double longitude, double latitude) {
  GpsPosition place;
  place.longitude = longitude;
  place.latitude = latitude;
  return place;
}

GpsPosition placeOf(MercatorPosition point) {
  const vec2<double> degrees = mercatorToGPS(point.x, point.y);
  return placeAt(degrees.x, degrees.y);
}

// The via point's segment from its packed reference: tile id from bit 13 up, segment index
// in bits 1 to 12.
bool itemOnViaSegment(const RouteItem& item, int32_t packedSegment) {
  // Example: tile 5 and segment 7 pack to 5 · 8192 + 7 · 2 = 40974, and an item matches with
  // tileId 5 and segDir 14 or 15, since bit 0 of both values is ignored.
  const auto packed = static_cast<uint32_t>(packedSegment);
  return item.tileId == static_cast<int32_t>(packed >> 13) &&
         (item.segDir >> 1) == static_cast<int32_t>((packed >> 1) & 0xFFFu);
}

void invokeViaPointCallback(std::size_t slot, int32_t viaPointId) {
  VXCallbackRegistry::instance().invoke<VXViaPointCallback>(slot, viaPointId);
}

// The route's next point after point j of item i; the caller holds the route's read lock.
std::optional<MercatorPosition> nextRoutePoint(const CRoute& route, int32_t itemIndex,
                                               int32_t pointIndex) {
  if (itemIndex < 0 || static_cast<std::size_t>(itemIndex) >= route.items.size() ||
      !route.items[itemIndex]) {
    return std::nullopt;
  }
  const auto& points = route.items[itemIndex]->points;
  // Widened to 64 bits so pointIndex INT32_MAX cannot overflow; pointIndex -1 yields the item's
  // first point.
  const int64_t next = int64_t{pointIndex} + 1;
  if (next >= 0 && static_cast<std::size_t>(next) < points.size()) {
    return points[next];
  }
  const std::size_t following = static_cast<std::size_t>(itemIndex) + 1;
  // Past the item's last point comes the next item's second point, because its first repeats this
  // item's last; an index further past the end, or a next item with fewer than two points, gives
  // nothing.
  if (static_cast<std::size_t>(next) == points.size() && following < route.items.size() &&
      route.items[following] && route.items[following]->points.size() >= 2) {
    return route.items[following]->points[1];
  }
  return std::nullopt;
}

int32_t nonNegativeTruncate(double value) {
  // Negative values, such as the time to a via point already passed, become 0.
  return std::max(saturatingTruncate(value), 0);
}

}  // namespace

// Returns false and changes nothing without a route or a matched item. The item index must be
// stored before checkViaPoints, which scans the items up to it.
bool RouteFollower::advance(MatchedPosition& position, VXRouteState& state, bool speedCheck,
                            int32_t replacingLimit) {
  if (!route_ || !position.routeItem) {
    return false;
  }
  // Clamped so an index above INT32_MAX stays non-negative.
  currentItemIndex = static_cast<int32_t>(std::min<uint32_t>(position.routeItem->index, INT32_MAX));
  if (routeManager_ != nullptr) {
    routeManager_->setFollowedItem(nullptr, position.routeItem);
  }
  checkViaPoints(position);
  TsAdvisor& advisor = *currentAdvisor();
  advisor.updateAdviceOnRoute(position.x, position.y);
  if (speedCheck) {
    advisor.checkSpeedOnRoute(position.speed, position.routeItem, replacingLimit);
  }
  advanceRan = true;
  fillRouteState(position, state, replacingLimit);
  return true;
}

// viaPointState is 0 outside any area, 1 inside the next via point's area, and 2 once that point
// was reached from inside it; a point reached in state 0 leaves the state at 0, so no exit is
// reported for it.
void RouteFollower::checkViaPoints(const MatchedPosition& position) {
  if (!route_) {
    return;
  }
  std::shared_lock read(route_->lock);
  const auto& items = route_->items;
  const auto& vias = route_->viaInfo;
  if (items.empty() || vias.empty()) {
    return;
  }
  // The route's nextViaIndex is the via point to reach next; the ones before it count as reached.
  const int32_t next = route_->nextViaIndex;
  const bool hasPrevious = next >= 1 && static_cast<std::size_t>(next - 1) < vias.size();
  // In state 2 the reached point is vias[next - 1]; leaving its exit radius reports the exit once
  // and returns the state to 0.
  if (viaPointState == 2 && hasPrevious) {
    const ViaPointEntry& previous = vias[next - 1];
    if (positionDistanceMetres(position, placeAt(previous.longitude, previous.latitude)) >
        areaExitedRadius.load()) {
      viaPointState = 0;
      invokeViaPointCallback(kViaPointAreaExitedSlot, previous.identifier);
    }
  }
  if (next < 0 || static_cast<std::size_t>(next) >= vias.size()) {
    return;
  }
  const ViaPointEntry& via = vias[next];
  const double distance = positionDistanceMetres(position, placeAt(via.longitude, via.latitude));
  if (viaPointState != 1 && distance < areaEnteredRadius.load()) {
    // Entering the next point's area while still near the previous one reports the previous
    // point's exit before the new entry.
    if (viaPointState == 2 && hasPrevious) {
      invokeViaPointCallback(kViaPointAreaExitedSlot, vias[next - 1].identifier);
    }
    invokeViaPointCallback(kViaPointAreaEnteredSlot, via.identifier);
    viaPointState = 1;
  }
  if (currentItemIndex < 0) {
    return;
  }
  // Near the via point the current item counts; farther away only the items passed.
  int64_t last = distance < kViaReachedMetres ? currentItemIndex : int64_t{currentItemIndex} - 1;
  // Example: current item 7 at 45 m from the via point scans items 6 down to 0; at 20 m it scans 7
  // down to 0.
  last = std::min<int64_t>(last, static_cast<int64_t>(items.size()) - 1);
  bool reached = false;
  for (int64_t i = last; i >= 0 && !reached; --i) {
    reached = items[i] && itemOnViaSegment(*items[i], via.segDir);
  }
  if (!reached) {
    return;
  }
  engineLog(EngineLogModule::MapMatcher, "Reached via point number %d", next);
  invokeViaPointCallback(kViaPointReachedSlot, via.identifier);
  route_->nextViaIndex = next + 1;
  if (viaPointState == 1) {
    viaPointState = 2;
  }
}

void RouteFollower::fillRouteState(const MatchedPosition& position, VXRouteState& state,
                                   int32_t replacingLimit) {
  engineLog(EngineLogModule::MapMatcher, "Updating the route status");
  TsAdvisor& advisor = *currentAdvisor();
  std::shared_ptr<TsAdvice> current;
  std::shared_ptr<TsAdvice> next;
  {
    // Both advice pointers are taken under the advisor mutex so they form one pair; everything
    // after works on these shared pointers.
    std::lock_guard guard(advisor.mutex);
    current = advisor.currentAdvice.load();
    next = advisor.nextAdvice.load();
  }
  const std::shared_ptr<RouteItem>& item = position.routeItem;
  if (!current || !route_ || !item) {
    return;
  }
  const int32_t itemRest =
      distanceToPolylineEnd({position.x, position.y}, item->points.data(), item->points.size());
  // The rest of this item plus the following item's own distance to destination; example: 120 m
  // left here and 3400 m from the next item give 3520 m, while on the last item only the 120 m
  // count.
  double distanceToDestination = itemRest;
  {
    std::shared_lock read(route_->lock);
    const std::size_t following = std::size_t{item->index} + 1;
    if (following < route_->items.size() && route_->items[following]) {
      distanceToDestination += route_->items[following]->distanceToDestination;
    }
  }
  state.distanceToDestination = distanceToDestination;
  state.currentSpeed = position.speed;
  const std::string_view country(item->countryCode,
                                 strnlen(item->countryCode, sizeof item->countryCode));
  // A nonzero replacingLimit overrides the item's stored limit; the km/h result divided by 3.6
  // gives metres per second, so 50 km/h becomes about 13.9.
  const uint32_t storedLimit =
      replacingLimit != 0 ? static_cast<uint32_t>(replacingLimit) : item->getSpeedLimit();
  state.currentSpeedLimit =
      static_cast<double>(advisor.getSpeedLimitKmh(storedLimit, country)) / 3.6;
  const auto adviceDistanceMetres = static_cast<uint32_t>(adviceDistance.load());
  const auto toAdvice = static_cast<uint32_t>(current->info.distanceToManeuver);
  // Example: an advice distance of 500 m with 200 m to the maneuver gives 0.6; beyond 500 m, or
  // with an advice distance of 0, it is 0.
  state.signpostProgress =
      adviceDistanceMetres > 0 && toAdvice <= adviceDistanceMetres
          ? static_cast<double>(adviceDistanceMetres - toAdvice) / adviceDistanceMetres
          : 0.0;
  // The signpost shows from the maneuver's first announcement on; the flag marks the
  // route's final advice.
  state.signpostVisible = toAdvice <= static_cast<uint32_t>(current->info.farDistance);
  state.adviceSignpost = current->info.isLast;
  state.countryCode.assign(country);
  state.currentAdvice = VXAdviceInfoExport{};
  copyAdviceToExport(state.currentAdvice, *current);
  if (next) {
    state.nextAdvice = VXAdviceInfoExport{};
    copyAdviceToExport(state.nextAdvice, *next);
  }
  engineLog(EngineLogModule::MapMatcher,
            "Signpost visible: %d, curr adv: %d -> %d, next adv: %d -> %d",
            state.signpostVisible ? 1 : 0, state.currentAdvice.maneuverRoadType,
            state.currentAdvice.nextRoadType, state.nextAdvice.maneuverRoadType,
            state.nextAdvice.nextRoadType);
  // Empty tokens are dropped, so the exported list can be shorter than the advice's.
  state.currentAdvice.audioTokens.clear();
  if (current->audioAdvice) {
    const auto& tokens = current->audioAdvice->tokens;
    for (std::size_t i = 0; i < tokens.size(); ++i) {
      if (!tokens[i].empty()) {
        engineLog(EngineLogModule::MapMatcher, "Advice(%ld): %s", static_cast<long>(i),
                  tokens[i].c_str());
        state.currentAdvice.audioTokens.push_back(tokens[i]);
      }
    }
  }
  // An empty text leaves the record's existing text in place.
  const auto takeTexts = [](VXAdviceInfoExport& target, const TsAdvice& advice) {
    if (!advice.audioText.empty()) {
      target.audioText = advice.audioText;
    }
    if (!advice.displayText.empty()) {
      target.displayText = advice.displayText;
    }
  };
  takeTexts(state.currentAdvice, *current);
  if (next) {
    takeTexts(state.nextAdvice, *next);
  }
  // Uses itemRest together with the speed limit and distance just stored in state.
  fillViaPointInfos(state, itemRest);
}

// The list is cleared first, so it stays empty without a route or with no via point left.
void RouteFollower::fillViaPointInfos(VXRouteState& state, int32_t itemRest) {
  state.viaPoints.clear();
  if (!route_) {
    return;
  }
  std::shared_lock read(route_->lock);
  const auto& vias = route_->viaInfo;
  const int32_t next = route_->nextViaIndex;
  if (next < 0 || static_cast<std::size_t>(next) >= vias.size()) {
    return;
  }
  // The rest of the item at its speed limit, or at 50 km/h without one.
  const double itemSeconds =
      state.currentSpeedLimit > 0.0 ? itemRest / state.currentSpeedLimit : itemRest * 3.6 / 50.0;
  // Driven time is the route duration minus the time still ahead; example: at 13.9 m/s, 500 m left
  // on the item take about 36 s, and without a limit 500 · 3.6 / 50 gives the same 36 s.
  const double timeDriven =
      route_->duration - (state.currentAdvice.timeToDestination + itemSeconds);
  const double distanceDriven = route_->routeLength - state.distanceToDestination;
  // Via times and distances count from the route's start, so subtracting what was driven leaves
  // what is ahead; example: a via at 4000 m with 2500 m driven reports 1500 m.
  for (std::size_t i = static_cast<std::size_t>(next); i < vias.size(); ++i) {
    const ViaPointEntry& via = vias[i];
    if (via.viaState != 1) {
      continue;
    }
    VXViaPointInfo info;
    info.id = via.identifier;
    info.value1 = via.mercatorX;
    info.value2 = via.mercatorY;
    info.timeTo = nonNegativeTruncate(via.timeToVia - timeDriven);
    info.distanceTo = nonNegativeTruncate(via.distanceToVia - distanceDriven);
    info.longitude = via.longitude;
    info.latitude = via.latitude;
    state.viaPoints.push_back(info);
  }
}

std::optional<MercatorPosition> RouteFollower::getNextRoutePoint(int32_t itemIndex,
                                                                 int32_t pointIndex) {
  if (!route_) {
    return std::nullopt;
  }
  std::shared_lock read(route_->lock);
  return nextRoutePoint(*route_, itemIndex, pointIndex);
}

// Only positions already marked advanced that have a matched item are moved; whenever a check
// fails the position is left as it was.
void RouteFollower::correctGpsLag(MatchedPosition& position, double speed) {
  engineLog(EngineLogModule::MapMatcher, "Correcting GPS lag");
  if (!route_ || !position.advanced || !matchedRouteItem_) {
    return;
  }
  // Example: base 2, factor 1.5 and speed 10 give 17, scaled by 10 / 18 to about 9.4; at speed 20
  // no scaling applies and the lag is 32.
  double lag = lagBase_ + lagFactor_ * speed;
  if (speed < 16.0 && lagFactor_ > 1.0) {
    lag = lag * speed / 18.0;
  }
  // The walk must not run past the item of the current maneuver.
  int32_t adviceItem = -1;
  {
    TsAdvisor& advisor = *currentAdvisor();
    std::lock_guard guard(advisor.mutex);
    if (const std::shared_ptr<TsAdvice> advice = advisor.currentAdvice.load()) {
      adviceItem = advice->info.maneuverIndex;
      engineLog(EngineLogModule::MapMatcher, "Advice index is %d", adviceItem);
    }
  }
  std::shared_lock read(route_->lock);
  const CRoute& route = *route_;
  const RouteItem& matched = *matchedRouteItem_;
  std::size_t piece = 0;
  float pieceDistanceUnits = 0.0f;
  // -1 when no nearest piece is found, so nextRoutePoint then starts from the item's first point.
  const int32_t start =
      nearestPiece({position.x, position.y}, matched.points, piece, pieceDistanceUnits)
          ? static_cast<int32_t>(piece)
          : -1;
  engineLog(EngineLogModule::MapMatcher, "Item index %d, routepointid %d",
            static_cast<int32_t>(std::min<uint32_t>(matched.index, INT32_MAX)), start);
  auto itemIndex = static_cast<int32_t>(std::min<uint32_t>(matched.index, INT32_MAX));
  // Gives up when the matched item is not the route's item at its own index.
  if (itemIndex >= static_cast<int32_t>(route.items.size()) ||
      route.items[itemIndex].get() != &matched) {
    return;
  }
  GpsPosition from = placeAt(position.longitude, position.latitude);
  std::optional<MercatorPosition> to = nextRoutePoint(route, itemIndex, start);
  if (!to) {
    return;
  }
  GpsPosition target = placeOf(*to);
  double bearing = movementBearing(from, target);
  double pieceLength = positionDistanceMetres(from, target);
  double previousBearing = 0.0;
  double walked = 0.0;
  int32_t pointIndex = start;
  // The walk ends at `end` when it cannot go on: at the advice's item or the route's end.
  std::optional<GpsPosition> end;
  // Whole pieces are consumed while the lag left exceeds the piece's length; example: a lag of 40
  // m with pieces of 15 m and 30 m walks the first and stops 25 m into the second.
  while (pieceLength < lag - walked) {
    walked += pieceLength;
    ++pointIndex;
    if (static_cast<std::size_t>(pointIndex) >= route.items[itemIndex]->points.size()) {
      // On the maneuver's item the position stops at the far point of the piece just walked.
      if (itemIndex == adviceItem) {
        end = target;
        break;
      }
      // The piece just walked led from the item's last point, which is the next item's
      // first, to the next item's second point: the walk goes on from there.
      ++itemIndex;
      pointIndex = 1;
    }
    from = placeOf(route.items[itemIndex]->points[pointIndex]);
    to = nextRoutePoint(route, itemIndex, pointIndex);
    if (!to) {
      end = from;
      break;
    }
    target = placeOf(*to);
    previousBearing = bearing;
    bearing = movementBearing(from, target);
    pieceLength = positionDistanceMetres(from, target);
  }
  // A short final piece takes the bearing of the piece before it.
  if (pieceLength < kShortPieceMetres) {
    bearing = previousBearing;
  }
  // A route heading that turns away from the traveller's course would put the position on a side
  // street.
  if (headingDifference(bearing, position.course) > kLagMaxTurnDegrees) {
    engineLog(EngineLogModule::MapMatcher, "Did not advance on side street");
    return;
  }
  double longitude = 0.0;
  double latitude = 0.0;
  if (end) {
    longitude = end->longitude;
    latitude = end->latitude;
  } else {
    // Flat offset from the piece's start; example: 10 m due north adds 10 / 6356752 rad, about
    // 0.00009 degrees of latitude and no longitude.
    const double rest = lag - walked;
    longitude =
        (from.longitude * kRadians + rest * std::sin(bearing * kRadians) /
                                         (std::cos(from.latitude * kRadians) * kEquatorRadius)) *
        kDegrees;
    latitude =
        (from.latitude * kRadians + rest * std::cos(bearing * kRadians) / kPolarRadius) * kDegrees;
  }
  engineLog(EngineLogModule::MapMatcher, "Advanced position from (%f, %f) to ", position.latitude,
            position.longitude);
  position.longitude = longitude;
  position.latitude = latitude;
  // x and y are recomputed so they agree with the moved longitude and latitude.
  const vec2<double> world = gpsToMercator(longitude, latitude);
  position.x = saturatingTruncate(world.x);
  position.y = saturatingTruncate(world.y);
  engineLog(EngineLogModule::MapMatcher, "(%f, %f)", latitude, longitude);
  position.course = bearing;
  position.advanced = true;
  // The item where the walk ended becomes the matched item.
  position.routeItem = route.items[itemIndex];
}
