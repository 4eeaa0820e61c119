/*
 * Links places to the followed route. findPoiOnRoute scores each nearby route item's nearest piece
 * by distance plus half the heading difference. A weak fit must also be confirmed by the place's
 * own road match, and a place with a heading must lie within 60 degrees of the piece.
 * updatePoiRouteLink caches that link per place and, as the car advances, decides whether the
 * place still lies ahead. When the place is passed, it searches further on and rebuilds the route
 * to the place on a new find. selectPoisOnRoute filters a list down to the places linked to
 * route_. Route items are read under the route's shared lock, which is released before road
 * matching.
 */
#include <cfloat>
#include <cmath>
#include <shared_mutex>

#include "shared/vxcc/base/log/EngineLog.h"
#include "shared/vxcc/base/projection/PolylineDistance.h"
#include "shared/vxcc/positioning/records/GpsPosition.h"
#include "shared/vxcc/positioning/records/PositioningGeometry.h"
#include "shared/vxcc/positioning/tracker/POITracker.h"
#include "shared/vxcc/positioning/tracker/PoiRouteRules.h"
#include "shared/vxcc/router/route/CRoute.h"

namespace {

// World units: items whose chord lies farther from the place are not looked at, a nearest
// piece farther than the second limit is not the place's road, and within the third no road
// matching is needed to trust it.
constexpr float kItemChordReach = 1000.0f;
// This limit is compared with the score, not the bare distance, so a heading difference over 150
// degrees alone exceeds it.
constexpr double kOnRouteReach = 75.0;
constexpr double kTrustedReach = 15.0;
constexpr float kMatchedSegmentReach = 50.0f;
// Degrees between the place's heading and the route's piece.
constexpr double kOnRouteHeading = 60.0;
// Degrees off the car's heading within which a place on the car's piece lies behind it.
constexpr double kBehindCar = 90.0;

}  // namespace

// Returns whether the place still lies on the route ahead of the car, updating the cached link as
// the car passes it.
bool POITracker::updatePoiRouteLink(const VXTrackablePOI& place,
                                    const std::shared_ptr<CRoute>& route, int32_t currentItem) {
  if (!route) {
    return false;
  }
  PoiTypeState& state = typeStates_[place.type];
  auto linkEntry = state.routeLinks.find(place.poiID);
  // The first call caches its result, a negative one included, so a place once found off the route
  // stays off while its link lasts.
  if (linkEntry == state.routeLinks.end()) {
    int32_t item = -1;
    int32_t point = -1;
    const bool found = findPoiOnRoute(place, route, currentItem, item, point);
    engineLog(EngineLogModule::MapMatcher,
              "Creating new entry for poi %d: onRoute=%d, routeItem=%d, pointIndex=%d", place.poiID,
              found ? 1 : 0, item, point);
    linkEntry =
        state.routeLinks.insert_or_assign(place.poiID, PoiRouteLink{found, item, point}).first;
  }
  PoiRouteLink& link = linkEntry->second;
  if (!link.onRoute) {
    engineLog(EngineLogModule::MapMatcher, "POI is known to be unlinked to the route");
    return false;
  }

  // The place passed for now: it is on the route only if it turns up again further on.
  const auto searchForward = [&](int32_t firstItem) {
    int32_t item = -1;
    int32_t point = -1;
    if (findPoiOnRoute(place, route, firstItem, item, point)) {
      link = {true, item, point};
      // The route entry to the place is dropped and rebuilt at once, so its items, advice and
      // distance follow the new link.
      forgetPoiRoute(place);
      checkRouteToPoi(place);
      return true;
    }
    link = {false, -1, -1};
    return false;
  };

  if (link.routeItem < currentItem) {
    engineLog(EngineLogModule::MapMatcher,
              "POI is on route in the back, searching forward to see if it reappears");
    return searchForward(currentItem);
  }
  // A place on a later item is ahead whatever the pieces are.
  if (link.routeItem > currentItem) {
    return true;
  }
  engineLog(EngineLogModule::MapMatcher, "POI is on the current route item");
  int64_t carPiece = -1;
  {
    std::shared_lock reading(route->lock);
    if (currentItem < 0 || static_cast<std::size_t>(currentItem) >= route->items.size()) {
      engineLog(EngineLogModule::MapMatcher, "Bad route item index %d for route of size %ld",
                currentItem, static_cast<long>(route->items.size()));
      return false;
    }
    const std::shared_ptr<RouteItem>& item = route->items[static_cast<std::size_t>(currentItem)];
    std::size_t piece = 0;
    float distance = FLT_MAX;
    // carPiece stays -1 when the car fits no piece; a found link's point index is never negative,
    // so the place then counts as in front.
    if (item != nullptr && nearestPiece({carX_, carY_}, item->points, piece, distance)) {
      carPiece = static_cast<int64_t>(piece);
    }
  }
  if (link.pointIndex < carPiece) {
    engineLog(EngineLogModule::MapMatcher, "POI is in the back of the current position");
    return searchForward(currentItem + 1);
  }
  // On the same piece the bearing decides: with the car heading 0 and the place due south, the
  // bearing from the place to the car is 0, so the place lies behind.
  if (link.pointIndex == carPiece) {
    const double towardsCar =
        bearingBetween(place.latitude, place.longitude, position_.latitude, position_.longitude);
    if (headingDifference(towardsCar, position_.heading) < kBehindCar) {
      engineLog(EngineLogModule::MapMatcher,
                "POI is in the back of the current position (angular measure)");
      // When the current item is the last one, the start index is out of range and the link turns
      // off.
      return searchForward(currentItem + 1);
    }
    return true;
  }
  engineLog(EngineLogModule::MapMatcher, "POI is in the front of the current position");
  return true;
}

// Returns whether the place lies on the route from firstItem on, with the item and piece in the
// outputs; with a null route the outputs are left untouched.
bool POITracker::findPoiOnRoute(const VXTrackablePOI& place, const std::shared_ptr<CRoute>& route,
                                int32_t firstItem, int32_t& routeItem, int32_t& pointIndex) {
  engineLog(EngineLogModule::MapMatcher, "Checking if poi %d is on route", place.poiID);
  if (!route) {
    engineLog(EngineLogModule::MapMatcher, "Bad route");
    return false;
  }
  const MercatorPosition point = mercatorPointOf(place.latitude, place.longitude);
  const bool hasHeading = place.heading != -1.0;
  double best = DBL_MAX;
  int32_t tileId = -1;
  int32_t segmentIndex = -1;
  double pieceHeading = 0.0;
  {
    // The road matching below reads the route again: the lock goes before it.
    std::shared_lock reading(route->lock);
    routeItem = -1;
    if (firstItem < 0 || static_cast<std::size_t>(firstItem) >= route->items.size()) {
      engineLog(EngineLogModule::MapMatcher, "Bad start index %d for route with %ld route items",
                firstItem, static_cast<long>(route->items.size()));
      return false;
    }
    pointIndex = -1;
    for (std::size_t index = static_cast<std::size_t>(firstItem); index < route->items.size();
         ++index) {
      const std::shared_ptr<RouteItem>& item = route->items[index];
      // An item is skipped without a piece search when the place is more than 1000 units from the
      // straight line between its first and last points.
      if (item == nullptr || item->points.empty() ||
          pieceDistance(point, item->points.front(), item->points.back()) > kItemChordReach) {
        continue;
      }
      std::size_t piece = 0;
      float pieceDistanceValue = FLT_MAX;
      if (!nearestPiece(point, item->points, piece, pieceDistanceValue)) {
        continue;
      }
      // For example, a piece 20 units away with a 40 degree heading difference scores 40.
      double score = pieceDistanceValue;
      if (hasHeading) {
        score += 0.5 * headingDifference(place.heading, pieceBearing(item->points[piece],
                                                                     item->points[piece + 1]));
      }
      // Strict comparison keeps the earliest item on a tie.
      if (score < best) {
        best = score;
        routeItem = static_cast<int32_t>(index);
        pointIndex = static_cast<int32_t>(piece);
      }
    }
    if (routeItem == -1 || best > kOnRouteReach) {
      engineLog(EngineLogModule::MapMatcher, "No close route item for this POI");
      return false;
    }
    engineLog(EngineLogModule::MapMatcher, "Min distance for POI is %f, route item index is %d",
              best, routeItem);
    const RouteItem& item = *route->items[static_cast<std::size_t>(routeItem)];
    tileId = item.tileId;
    segmentIndex = item.segDir >> 1;
    const auto piece = static_cast<std::size_t>(pointIndex);
    pieceHeading = pieceBearing(item.points[piece], item.points[piece + 1]);
  }
  // Within 15 units the fit is taken as it is; beyond that, the place's own road match must name
  // this item's road.
  if (best > kTrustedReach && !canPoiMatchSegment(place, tileId, segmentIndex)) {
    engineLog(EngineLogModule::MapMatcher, "POI not matched to route");
    routeItem = -1;
    return false;
  }
  if (!hasHeading) {
    return true;
  }
  engineLog(EngineLogModule::MapMatcher, "Route item heading: %f", pieceHeading);
  engineLog(EngineLogModule::MapMatcher, "POI heading: %f", place.heading);
  const double difference = headingDifference(place.heading, pieceHeading);
  // The score can pass while the heading fails, for example at distance 10 with a 100 degree
  // difference: the score 60 is within reach, but 100 is more than 60.
  if (difference <= kOnRouteHeading) {
    engineLog(EngineLogModule::MapMatcher,
              "POI(%d) at %f, %f is close to the route with angular diff %f", place.poiID,
              place.latitude, place.longitude, difference);
    return true;
  }
  engineLog(EngineLogModule::MapMatcher, "POI is deviates from the route with %f degrees",
            difference);
  routeItem = -1;
  return false;
}

// True only when the place's own road match is exactly this tile and segment and lies within 50
// units.
bool POITracker::canPoiMatchSegment(const VXTrackablePOI& place, int32_t tileId,
                                    int32_t segmentIndex) {
  engineLog(EngineLogModule::MapMatcher, "Checking if poi %d can be matched to segment %d, tile %d",
            place.poiID, segmentIndex, tileId);
  SegmentForMatching segment;
  matchPoiToSegment(place, segment);
  if (segment.tileId == tileId && segment.segmentIndex == segmentIndex &&
      segment.distance < kMatchedSegmentReach) {
    engineLog(EngineLogModule::MapMatcher, "POI matching was successful");
    return true;
  }
  return false;
}

void POITracker::selectPoisOnRoute(const std::vector<VXTrackablePOI>& pois,
                                   std::vector<int32_t>& indices) {
  engineLog(EngineLogModule::MapMatcher, "Extracting POIs on the route: %ld received",
            static_cast<long>(pois.size()));
  indices.clear();
  // Each place is searched over the whole route from item 0, and the indices keep input order;
  // with no route_ none is selected.
  for (std::size_t index = 0; index < pois.size(); ++index) {
    const VXTrackablePOI& place = pois[index];
    int32_t routeItem = -1;
    int32_t pointIndex = -1;
    // A place off the globe or with an unreadable heading lies on no route.
    const bool onRoute = isOnGlobe(place.latitude, place.longitude) &&
                         std::isfinite(place.heading) &&
                         findPoiOnRoute(place, route_, 0, routeItem, pointIndex);
    engineLog(EngineLogModule::MapMatcher, "POI %d at %f, %f with heading %f is %son route",
              place.poiID, place.latitude, place.longitude, place.heading, onRoute ? "" : "NOT ");
    if (onRoute) {
      indices.push_back(static_cast<int32_t>(index));
    }
  }
  engineLog(EngineLogModule::MapMatcher, "Found %ld POIs on the route",
            static_cast<long>(indices.size()));
}
