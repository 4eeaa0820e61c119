/*
 * Keeps, for each place type and place, a route from the car to the place and tracks the car along
 * it. checkRouteToPoi keeps an existing entry while isStillOnRouteToPoi accepts the car's
 * position. Otherwise it asks the route solver for a new route, copies the items and Mercator
 * polyline, and derives the arrival alignment, the advice list and the distance from the last
 * turn. isStillOnRouteToPoi also records which item the car is on, and advanceOnRouteToPoi uses
 * that to recount the turns ahead and refresh the distance. All of these share typeStates_, the
 * car's position (carX_, carY_, position_), its road match (matchedSegment_, matchedElement_) and
 * the followed route_.
 */
#include <cfloat>
#include <shared_mutex>
#include <string>

#include "shared/vxcc/advice/TsAdvisor.h"
#include "shared/vxcc/base/log/EngineLog.h"
#include "shared/vxcc/base/projection/PolylineDistance.h"
#include "shared/vxcc/positioning/tracker/POITracker.h"
#include "shared/vxcc/positioning/tracker/PoiRouteRules.h"
#include "shared/vxcc/router/route/CRoute.h"
#include "shared/vxcc/router/route/SRouteSolverInput.h"
#include "shared/vxcc/router/solver/RouteSolver.h"
#include "shared/vxcc/router/vocabulary/RouteMode.h"

namespace {

// A car matched nowhere on the route to a place in free drive still counts as on it within
// this many world units of one of its items.
constexpr float kNearRouteToPlace = 30.0f;

// The segment index is segDir without its lowest bit; for example, segDir 7 gives segment 3.
int32_t segmentIndexOf(const RouteItem& item) {
  return item.segDir >> 1;
}

void logLeftRouteToPlace() {
  engineLog(EngineLogModule::MapMatcher, "User left the route to the POI (1)");
}

}  // namespace

// Returns whether the place has a usable route entry after the call, rebuilding it when it was
// invalid or the car has left it.
bool POITracker::checkRouteToPoi(const VXTrackablePOI& place) {
  PoiTypeState& state = typeStates_[place.type];
  auto entry = state.routes.find(place.poiID);
  if (entry == state.routes.end()) {
    engineLog(EngineLogModule::MapMatcher, "New entry for the route to POI created");
    // A fresh entry is not put through isStillOnRouteToPoi; it is built below only as far as its
    // valid flag is unset.
    entry = state.routes.emplace(place.poiID, PoiRouteEntry{}).first;
  } else if (!isStillOnRouteToPoi(place)) {
    entry->second.valid = false;
  }
  engineLog(EngineLogModule::MapMatcher, "Checking route entry for POI %d", place.poiID);
  PoiRouteEntry& route = entry->second;
  if (!route.valid) {
    // Restarts advice and item tracking so that countTurnsAhead reads the new route from its
    // start.
    route.adviceIndex = 0;
    route.currentItem = 0;
    engineLog(EngineLogModule::MapMatcher, "Creating route to POI %d", place.poiID);
    const std::shared_ptr<CRoute> computed = computeRouteToPoi(position_, place);
    engineLog(EngineLogModule::MapMatcher, "Route created");
    route.valid = computed != nullptr;
    if (computed) {
      // Items and points are copied under the route's shared lock, and both must be non-empty for
      // the entry to count as valid.
      std::shared_lock reading(computed->lock);
      route.items = computed->items;
      route.polyline = computed->mercatorPoints;
      route.valid = !route.items.empty() && !route.polyline.empty();
    }
    if (!route.valid) {
      engineLog(EngineLogModule::MapMatcher, "Route is bad, returning");
      // forgetPoiRoute may erase this entry, so neither route nor entry is touched after it.
      forgetPoiRoute(place);
      return false;
    }
    route.aligned = arrivesAligned(route.polyline, place.heading);
    engineLog(EngineLogModule::MapMatcher, "Creating advice list for route to POI");
    route.advices.clear();
    currentAdvisor()->createPoiAdvice(computed.get(), route.advices);
    engineLog(EngineLogModule::MapMatcher, "Advice list created");
    route.distanceFromLastTurn = distanceFromLastTurn(route.advices);
    engineLog(EngineLogModule::MapMatcher, "New route to POI computed");
  }
  engineLog(EngineLogModule::MapMatcher, "Route to POI OK");
  return true;
}

std::shared_ptr<CRoute> POITracker::computeRouteToPoi(const PoiTrackerPosition& from,
                                                      const VXTrackablePOI& place) {
  SRouteSolverInput input;
  // The car's matched road becomes the start when it has one; direction code 1 is forward and 2
  // the other way, the same coding the destination uses.
  if (matchedSegment_.segmentIndex != -1) {
    input.startSegment.tileId = matchedSegment_.tileId;
    input.startSegment.segmentIndex = matchedSegment_.segmentIndex;
    input.startSegment.pointIndex = matchedSegment_.pointIndex;
    input.startSegment.direction = matchedSegment_.forward ? 1 : 2;
  }
  SegmentForMatching destination;
  matchPoiToSegment(place, destination);
  // The destination road is set only when the place matched both a tile and a segment.
  if (destination.tileId != -1 && destination.segmentIndex != -1) {
    input.destinationSegment.tileId = destination.tileId;
    input.destinationSegment.segmentIndex = destination.segmentIndex;
    input.destinationSegment.pointIndex = destination.pointIndex;
    input.destinationSegment.direction = destination.forward ? 1 : 2;
  }
  // A place without a heading may be reached from either side of its road, which overrides the
  // matched direction.
  if (place.heading == -1.0) {
    input.destinationSegment.direction = SDirectionalBriefSegment::kEitherDirection;
  }
  // Uses the followed route's profile when one exists; in free drive it uses car shortest.
  if (route_) {
    std::shared_lock reading(route_->lock);
    input.routeProfile = route_->input.routeProfile;
  } else {
    input.routeProfile.fromRouteMode(kRouteModeCarShortest);
  }
  // Geo pairs are stored longitude first and narrowed to float.
  input.startGeo = {static_cast<float>(from.longitude), static_cast<float>(from.latitude)};
  input.startMercator = inputMercatorOf(input.startGeo[0], input.startGeo[1]);
  input.destinationGeo = {static_cast<float>(place.longitude), static_cast<float>(place.latitude)};
  input.destinationMercator = inputMercatorOf(input.destinationGeo[0], input.destinationGeo[1]);
  input.setComputeFlags(3);
  // make_shared never yields null, so success is told only by the route's contents.
  auto route = std::make_shared<CRoute>(0, std::string());
  engineLog(EngineLogModule::MapMatcher, "Calculating...");
  // A route without items or points tells the caller that none was found.
  routeSolver_->RouteOnboard(input, *route, false);
  return route;
}

// Relies on currentItem, which isStillOnRouteToPoi last set, to know which advice is behind the
// car.
void POITracker::advanceOnRouteToPoi(const VXTrackablePOI& place) {
  PoiRouteEntry& route = typeStates_[place.type].routes[place.poiID];
  countTurnsAhead(route);
  engineLog(EngineLogModule::MapMatcher, "Number of turns to POI %d", route.turns);
  // Even with no advice ahead the place is still where it was: its distance follows the car.
  updateDistanceToPoi(place);
}

void POITracker::updateDistanceToPoi(const VXTrackablePOI& place) {
  PoiRouteEntry& route = typeStates_[place.type].routes[place.poiID];
  const MercatorPosition placePoint = mercatorPointOf(place.latitude, place.longitude);
  if (route_) {
    // The place lies on the followed route: the distance is measured along it.
    std::shared_lock reading(route_->lock);
    route.distance = distanceAlongRoute(route_->mercatorPoints, {carX_, carY_}, position_.heading,
                                        placePoint, place.heading);
  } else {
    // In free drive the distance runs along the route's own polyline, which checkRouteToPoi
    // copied.
    route.distance = distanceAlongRoute(route.polyline, {carX_, carY_}, position_.heading,
                                        placePoint, place.heading);
  }
  engineLog(EngineLogModule::MapMatcher, "New distance to POI: %d", route.distance);
}

// Besides answering, sets the entry's currentItem to the item the car is on whenever one is found.
bool POITracker::isStillOnRouteToPoi(const VXTrackablePOI& place) {
  const auto state = typeStates_.find(place.type);
  if (state == typeStates_.end() || !state->second.routes.contains(place.poiID)) {
    logLeftRouteToPlace();
    return false;
  }
  PoiRouteEntry& route = state->second.routes.at(place.poiID);
  engineLog(EngineLogModule::MapMatcher, "Checking if we still are on the route to the POI");
  if (!route.valid) {
    logLeftRouteToPlace();
    return false;
  }
  // The car's road is its map match, replaced by the matched route element while a route is
  // followed.
  int32_t carTile = matchedSegment_.tileId;
  int32_t carSegment = matchedSegment_.segmentIndex;
  if (route_ && matchedElement_) {
    carTile = matchedElement_->tileId;
    carSegment = segmentIndexOf(*matchedElement_);
  }
  const MercatorPosition car{carX_, carY_};
  // nearest only covers items scanned before the loop stops, up to and including the car's item.
  float nearest = FLT_MAX;
  std::size_t carItem = route.items.size();
  std::size_t carPiece = 0;
  bool onPiece = false;
  for (std::size_t index = 0; index < route.items.size(); ++index) {
    const std::shared_ptr<RouteItem>& item = route.items[index];
    if (item == nullptr) {
      continue;
    }
    std::size_t piece = 0;
    float distance = FLT_MAX;
    const bool found = nearestPiece(car, item->points, piece, distance);
    if (found && distance < nearest) {
      nearest = distance;
    }
    // The first item on the car's tile and segment wins, so a route that passes that segment twice
    // matches its first pass.
    if (item->tileId == carTile && segmentIndexOf(*item) == carSegment) {
      carItem = index;
      carPiece = piece;
      onPiece = found;
      break;
    }
  }
  if (carItem == route.items.size()) {
    // In free drive, a car 20 units from the nearest piece still counts as on the route, but one
    // 40 units away does not.
    if (!route_ && nearest < kNearRouteToPlace) {
      engineLog(EngineLogModule::MapMatcher, "User is still on the route to the POI (4)");
      return true;
    }
    logLeftRouteToPlace();
    return false;
  }
  route.currentItem = static_cast<int32_t>(carItem);
  // On any item before the last one, the car is on the route.
  if (carItem + 1 < route.items.size()) {
    engineLog(EngineLogModule::MapMatcher, "User is still on the route to the POI (0)");
    return true;
  }
  const std::vector<MercatorPosition>& points = route.items[carItem]->points;
  // On the last item, only the last piece is judged by heading; with 5 points, pieces 0 to 2 pass
  // here (2 + 2 < 5) and piece 3 goes on to the check below.
  if (!onPiece || carPiece + 2 < points.size() || place.heading == -1.0) {
    engineLog(EngineLogModule::MapMatcher, "User is still on the route to the POI (1)");
    return true;
  }
  if (endsTowardsPlace(car, points.back(), place.heading)) {
    engineLog(EngineLogModule::MapMatcher, "User is still on the route to the POI (3)");
    return true;
  }
  engineLog(EngineLogModule::MapMatcher, "User left the route to the POI (0)");
  return false;
}

// Keeps the entry only while the place is still tracked and the car is still on its route; that
// check may update currentItem.
void POITracker::forgetPoiRoute(const VXTrackablePOI& place) {
  const auto state = typeStates_.find(place.type);
  if (state == typeStates_.end() || !state->second.routes.contains(place.poiID)) {
    return;
  }
  const auto tracked = state->second.tracked.find(place.poiID);
  if (tracked == state->second.tracked.end() || !isStillOnRouteToPoi(tracked->second)) {
    state->second.routes.erase(place.poiID);
  }
}
