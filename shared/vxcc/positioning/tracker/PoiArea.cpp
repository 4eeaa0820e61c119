// The tracker's area of interest: the places the host hands in for it, its reset and refresh
// as the car moves, and the step the matcher runs at each location.
#include "shared/vxcc/positioning/tracker/POITracker.h"

#include <optional>
#include <thread>
#include <utility>

#include "shared/vxcc/base/callbacks/VXCallbackRegistry.h"
#include "shared/vxcc/base/log/EngineLog.h"
#include "shared/vxcc/base/projection/Mercator.h"
#include "shared/vxcc/positioning/tracker/PoiRouteRules.h"
#include "shared/vxcc/positioning/tracker/PoiTrackedPlace.h"
#include "shared/vxcc/positioning/tracker/VXPlaceTrackerCallbacks.h"

namespace {

void forgetPlaces(PoiTypeState& state) {
  state.tracked.clear();
  state.routes.clear();
  state.routeLinks.clear();
  state.segments.clear();
}

}  // namespace

void POITracker::setTrackedPois(int32_t type, const std::vector<VXTrackablePOI>& pois) {
  // The host answers from inside the area refresh's callback: this thread holds both locks.
  if (refreshOwner_.load() == std::this_thread::get_id()) {
    trackPois(type, pois);
    return;
  }
  // In the tracker's lock order, which the refresh takes too, so that a refresh under way
  // is waited for and the two never wait for each other.
  std::lock_guard tracker(trackerLock_);
  std::lock_guard refresh(refreshLock_);
  trackPois(type, pois);
}

void POITracker::trackPois(int32_t type, const std::vector<VXTrackablePOI>& pois) {
  if (type == -1) {
    for (auto& [stateType, state] : typeStates_) {
      forgetPlaces(state);
    }
    // Places handed in under -1 are still kept, as that type's.
    if (pois.empty()) {
      return;
    }
  }
  PoiTypeState& state = typeStates_[type];
  forgetPlaces(state);
  for (const VXTrackablePOI& place : pois) {
    // The first of two places with one id wins.
    if (!state.tracked.contains(place.poiID)) {
      if (std::optional<VXTrackablePOI> tracked = trackedPlaceOf(place, type)) {
        state.tracked.emplace(place.poiID, std::move(*tracked));
      }
    }
  }
}

// Refreshed as the location step refreshes, under both locks: a host that answers from inside
// the request takes no lock, and the locks are always taken before the callback's.
void POITracker::forceUpdate() {
  std::lock_guard guard(trackerLock_);
  refreshArea();
}

void POITracker::resetArea() {
  engineLog(EngineLogModule::MapMatcher, "Resetting POI area");
  for (auto& [type, state] : typeStates_) {
    forgetPlaces(state);
  }
  areaCentre_ = position_;
}

void POITracker::refreshArea() {
  std::lock_guard refresh(refreshLock_);
  refreshOwner_.store(std::this_thread::get_id());
  resetArea();
  const double latitude = position_.latitude;
  const double longitude = position_.longitude;
  const int32_t radius = radius_;
  VXCallbackRegistry::instance().invoke<VXUpdatePOIsInRadiusCallback>(kUpdatePOIsInRadiusSlot,
                                                                      latitude, longitude, radius);
  notifyAreaListeners(latitude, longitude, radius);
  refreshOwner_.store(std::thread::id{});
}

void POITracker::testAtNewLocation(const PoiTrackerPosition& position,
                                   const SegmentForMatching& matchedSegment,
                                   const std::shared_ptr<RouteItem>& matchedElement,
                                   const std::shared_ptr<CRoute>& route) {
  std::lock_guard guard(trackerLock_);
  if (stopping_) {
    return;
  }
  engineLog(EngineLogModule::MapMatcher, "------------ Testing POIs at new location ------------");
  position_ = position;
  const MercatorPosition car = mercatorPointOf(position.latitude, position.longitude);
  carX_ = car.x;
  carY_ = car.y;
  matchedElement_ = matchedElement;
  matchedSegment_ = matchedSegment;
  if (route != route_) {
    engineLog(EngineLogModule::MapMatcher, "Route changed");
    for (auto& [type, state] : typeStates_) {
      state.routeLinks.clear();
    }
    route_ = route;
  }
  if (radius_ * refreshFactor_ <
      greatCircleMetresOfDegrees(areaCentre_.longitude, areaCentre_.latitude, position.longitude,
                                 position.latitude)) {
    refreshArea();
  }
  for (auto& [type, state] : typeStates_) {
    testPoiType(type, state);
  }
}
