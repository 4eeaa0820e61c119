#include <cmath>
#include <thread>

#include "shared/vxcc/base/callbacks/VXCallbackRegistry.h"
#include "shared/vxcc/base/log/EngineLog.h"
#include "shared/vxcc/base/projection/Mercator.h"
#include "shared/vxcc/positioning/tracker/POITracker.h"
#include "shared/vxcc/positioning/tracker/PoiRouteRules.h"
#include "shared/vxcc/positioning/tracker/VXPlaceTrackerCallbacks.h"
#include "shared/vxcc/router/route/CRoute.h"

namespace {

// A place the tracker can measure: a heading of any finite value is brought round later.
bool isTrackable(const VXTrackablePOI& place) {
  return std::isfinite(place.latitude) && std::isfinite(place.longitude) &&
         std::isfinite(place.heading);
}

// A heading in [0, 360), or -1 (none) as it is. The remainder is exact, so that no heading,
// however large, lands on 360 or off the circle.
double headingIntoCircle(double heading) {
  if (heading == -1.0) {
    return heading;
  }
  const double remainder = std::fmod(heading, 360.0);
  if (remainder >= 0.0) {
    return remainder;
  }
  // A tiny negative remainder rounds up to 360 itself.
  const double raised = remainder + 360.0;
  return raised < 360.0 ? raised : 0.0;
}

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
  std::lock_guard tracker(trackerLock_);
  std::lock_guard refresh(refreshLock_);
  trackPois(type, pois);
}

void POITracker::trackPois(int32_t type, const std::vector<VXTrackablePOI>& pois) {
  if (type == -1) {
    for (auto& [stateType, state] : typeStates_) {
      forgetPlaces(state);
    }
    if (pois.empty()) {
      return;
    }
  }
  PoiTypeState& state = typeStates_[type];
  forgetPlaces(state);
  for (const VXTrackablePOI& place : pois) {
    if (!isTrackable(place)) {
      continue;
    }
    const auto [tracked, added] = state.tracked.try_emplace(place.poiID, place);
    if (added) {
      tracked->second.type = type;
      tracked->second.heading = headingIntoCircle(place.heading);
    }
  }
}

void POITracker::forceUpdate() {
  double latitude = 0.0;
  double longitude = 0.0;
  int32_t radius = 0;
  {
    std::lock_guard guard(trackerLock_);
    latitude = position_.latitude;
    longitude = position_.longitude;
    radius = radius_;
    resetArea();
  }
  VXCallbackRegistry::instance().invoke<VXUpdatePOIsInRadiusCallback>(kUpdatePOIsInRadiusSlot,
                                                                      latitude, longitude, radius);
  notifyAreaListeners(latitude, longitude, radius);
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
  if (radius_ * refreshFactor_ < greatCircleMetresOfDegrees(areaCentre_.longitude,
                                                           areaCentre_.latitude,
                                                           position.longitude, position.latitude)) {
    refreshArea();
  }
  for (auto& [type, state] : typeStates_) {
    testPoiType(type, state);
  }
}
