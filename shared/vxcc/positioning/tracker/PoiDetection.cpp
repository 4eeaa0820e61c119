/*
 * Decides, at each location step, which tracked places of one type are signalled. testPoiType
 * filters each tracked place by straight-line distance, then by its route link while a route is
 * followed or by its angle off the car's heading in free drive. It then hands the survivors to
 * runPoiTests, which checks the place's route entry against the rule. Places that fail lose their
 * route through forgetPoiRoute. The passing ones are reported nearest first through the callback
 * slot and the signal listeners, and the nearest becomes signaledId.
 */
#include <algorithm>
#include <climits>
#include <vector>

#include "shared/vxcc/base/callbacks/VXCallbackRegistry.h"
#include "shared/vxcc/base/log/EngineLog.h"
#include "shared/vxcc/base/projection/Mercator.h"
#include "shared/vxcc/positioning/records/PositioningGeometry.h"
#include "shared/vxcc/positioning/tracker/POITracker.h"
#include "shared/vxcc/positioning/tracker/PoiRouteRules.h"
#include "shared/vxcc/positioning/tracker/VXPlaceTrackerCallbacks.h"
#include "shared/vxcc/router/route/CRoute.h"

namespace {

// Degrees off the car's heading: in free drive a place is seen within the first limit, and
// the signalled one within the second while the car keeps to its route.
constexpr double kVisualRange = 60.0;
constexpr double kSignalledVisualRange = 150.0;

}  // namespace

void POITracker::testPoiType(int32_t type, PoiTypeState& state) {
  std::vector<int32_t> passing;
  for (const auto& [id, place] : state.tracked) {
    engineLog(EngineLogModule::MapMatcher,
              "Testing POI(%d) at %f, %f with heading %f -------------", id, place.latitude,
              place.longitude, place.heading);
    const VXPOIRule& rule = ruleOf(place.type);
    const double aerial = greatCircleMetresOfDegrees(position_.longitude, position_.latitude,
                                                     place.longitude, place.latitude);
    // This cheapest test comes first, so a place beyond the rule's straight-line limit skips all
    // route work below.
    if (aerial > rule.aerialDistance) {
      forgetPoiRoute(place);
      continue;
    }
    engineLog(EngineLogModule::MapMatcher, "POI %d of type %d is close, aerial distance %f", id,
              place.type, aerial);
    if (route_) {
      // In navigation the route link replaces the heading test; without a matched item no link can
      // be refreshed, so the place is dropped.
      if (!matchedElement_ ||
          !updatePoiRouteLink(place, route_, static_cast<int32_t>(matchedElement_->index))) {
        engineLog(EngineLogModule::MapMatcher, "POI is not on route");
        forgetPoiRoute(place);
        continue;
      }
    } else {
      const double bearing =
          bearingBetween(position_.latitude, position_.longitude, place.latitude, place.longitude);
      const double off = headingDifference(bearing, position_.heading);
      // Example: a place 100 degrees off the heading stays only if it is already the signalled one
      // and isStillOnRouteToPoi holds; at 40 degrees any place stays, at 160 none does.
      if (off > kSignalledVisualRange ||
          (off > kVisualRange && (id != state.signaledId || !isStillOnRouteToPoi(place)))) {
        engineLog(EngineLogModule::MapMatcher, "POI is not in visual range, angDist=%f", off);
        forgetPoiRoute(place);
        continue;
      }
    }
    engineLog(EngineLogModule::MapMatcher, "POI detectable");
    if (runPoiTests(place, rule)) {
      passing.push_back(id);
    }
  }

  // emptySent makes the empty report go out once, and steps that follow with no passing place send
  // nothing until one passes again.
  if (passing.empty()) {
    if (!state.emptySent) {
      state.signaledId = -1;
      const std::vector<VXSignaledPOI> none;
      VXCallbackRegistry::instance().invoke<VXSignalPOIsCallback>(kSignalPOIsSlot, type, &none);
      notifySignalListeners(type, none);
      state.emptySent = true;
    }
    return;
  }
  std::vector<VXSignaledPOI> signaled;
  signaled.reserve(passing.size());
  for (const int32_t id : passing) {
    const VXTrackablePOI& place = state.tracked.at(id);
    // try_emplace stores a copy of the rule, the default one for a type without its own, so
    // getRules finds a rule for that type from now on.
    const VXPOIRule& rule = rules_.try_emplace(place.type, ruleOf(place.type)).first->second;
    signaled.push_back({id, state.routes[id].distance, rule.routeDistance});
  }
  // stable_sort keeps places at equal distance in the order they passed, so ties go to the first
  // one met in tracked order.
  std::stable_sort(
      signaled.begin(), signaled.end(),
      [](const VXSignaledPOI& a, const VXSignaledPOI& b) { return a.distance < b.distance; });
  const VXSignaledPOI& nearest = signaled.front();
  const VXTrackablePOI& place = state.tracked.at(nearest.poiID);
  engineLog(EngineLogModule::MapMatcher, "Number of turns to signaled POI is %d",
            state.routes[nearest.poiID].turns);
  // A new nearest place restarts the warning distances; warnOfNearest still sees the old
  // signaledId, since signaledId is set only after it.
  if (nearest.poiID != state.signaledId) {
    state.lastWarnedDistance = INT32_MAX;
  }
  engineLog(EngineLogModule::MapMatcher, "Closest POI(%d) at %d meters, lat:%f lon:%f hd:%f",
            nearest.poiID, nearest.distance, place.latitude, place.longitude, place.heading);
  if (ruleOf(place.type).playAudioWarning) {
    warnOfNearest(state, nearest, place);
  }
  state.signaledId = nearest.poiID;
  VXCallbackRegistry::instance().invoke<VXSignalPOIsCallback>(kSignalPOIsSlot, type, &signaled);
  notifySignalListeners(type, signaled);
  state.emptySent = false;
}

// Passes only if checkRouteToPoi succeeds; advanceOnRouteToPoi then updates the route entry, which
// is tested in order: distance, alignment, U-turn, and, in free drive only, the turn rules.
bool POITracker::runPoiTests(const VXTrackablePOI& place, const VXPOIRule& rule) {
  if (!checkRouteToPoi(place)) {
    return false;
  }
  advanceOnRouteToPoi(place);
  const PoiRouteEntry& route = typeStates_[place.type].routes[place.poiID];
  if (route.distance > rule.routeDistance) {
    return false;
  }
  if (!route.aligned) {
    return false;
  }
  engineLog(EngineLogModule::MapMatcher, "POI passed the alignment test");
  if (rule.eliminateIfUTurn && route.uTurn) {
    return false;
  }
  engineLog(EngineLogModule::MapMatcher, "POI passed the U-turn test");
  if (route_) {
    engineLog(EngineLogModule::MapMatcher, "POI passed all tests in navigation");
    return true;
  }
  engineLog(EngineLogModule::MapMatcher, "# of turns to POI %d", route.turns);
  if (route.turns > rule.numberOfTurns) {
    return false;
  }
  engineLog(EngineLogModule::MapMatcher, "POI passed the # of turns test, that says %d turns max",
            rule.numberOfTurns);
  engineLog(EngineLogModule::MapMatcher, "Distance from last turn to POI is %d",
            route.distanceFromLastTurn);
  // Example: with 1 turn, speed 30 against a minimum of 50, and 350 after the turn against a
  // maximum of 200, the place fails; with no turn it passes at any speed.
  if (route.turns < 1 || position_.speed >= rule.minSpeedIgnoreDistanceAfterTurn ||
      route.distanceFromLastTurn <= rule.maxDistanceAfterTurn) {
    engineLog(EngineLogModule::MapMatcher, "POI passed all tests");
    return true;
  }
  return false;
}
