#include "shared/vxcc/positioning/tracker/POITracker.h"

#include <chrono>

#include "shared/vxcc/positioning/tracker/PoiRouteRules.h"
#include "shared/vxcc/positioning/tracker/PoiWarningRulesFile.h"
#include "shared/vxcc/router/route/CRoute.h"
#include "shared/vxcc/router/solver/RouteSolver.h"

namespace {

// Stands in for the rule of every type that has none of its own.
const VXPOIRule kDefaultPoiRule;

// False for no function and for one already there.
template <typename Listener>
bool addListener(std::set<Listener>& listeners, Listener listener) {
  return listener != nullptr && listeners.insert(listener).second;
}

// No place, no heading or speed, at the current time.
PoiTrackerPosition resetPosition() {
  PoiTrackerPosition position;
  position.time = std::chrono::duration_cast<std::chrono::microseconds>(
                      std::chrono::system_clock::now().time_since_epoch())
                      .count();
  return position;
}

}  // namespace

POITracker::POITracker(MapAccess* mapAccess, const VxRouterInitParameters& routerParameters)
    : mapAccess_(mapAccess),
      routeSolver_(
          std::make_unique<RouteSolver>(mapAccess, nullptr, 0, false, routerParameters, true)),
      areaCentre_(resetPosition()),
      position_(areaCentre_),
      random_(static_cast<std::mt19937::result_type>(
          std::chrono::system_clock::now().time_since_epoch().count())) {}

POITracker::~POITracker() {
  {
    std::lock_guard guard(trackerLock_);
    stopping_ = true;
  }
  // The solver goes last: route entries hold route items it may still reference.
  typeStates_.clear();
  route_.reset();
  matchedElement_.reset();
  routeSolver_.reset();
}

// The listeners are added under trackerLock and called by callers that hold poiLock, so that
// no addition ever meets a call; a call holds no lock of its own, since the detection and the
// area refresh call with trackerLock held.
void POITracker::notifySignalListeners(int32_t type, const std::vector<VXSignaledPOI>& pois) {
  for (const SignalListener listener : signalListeners_) {
    listener(type, pois);
  }
}

void POITracker::notifyAreaListeners(double latitude, double longitude, int32_t radius) {
  for (const AreaListener listener : areaListeners_) {
    listener(latitude, longitude, radius);
  }
}

void POITracker::notifyWarningListeners(int32_t distance) {
  for (const WarningListener listener : warningListeners_) {
    listener(distance);
  }
}

void POITracker::reset() {
  std::lock_guard guard(trackerLock_);
  areaCentre_ = resetPosition();
  position_ = areaCentre_;
  for (auto& [type, state] : typeStates_) {
    state = PoiTypeState{};
  }
  route_.reset();
}

void POITracker::clearSignaledPois() {
  std::lock_guard guard(trackerLock_);
  for (auto& [type, state] : typeStates_) {
    state.signaledId = -1;
    state.emptySent = true;
  }
}

void POITracker::setup(int32_t radius, double refreshMargin) {
  std::lock_guard guard(trackerLock_);
  if (radius > 0) {
    radius_ = radius;
  }
  // Written so that a margin that is no number fails the test and changes nothing.
  if (refreshMargin > 0.0 && refreshMargin < 0.75) {
    refreshFactor_ = 1.0 - refreshMargin;
  }
}

void POITracker::setRules(int32_t type, const VXPOIRule& rule) {
  std::lock_guard guard(trackerLock_);
  rules_.insert_or_assign(type, rule);
}

bool POITracker::getRules(int32_t type, VXPOIRule& rule) {
  std::lock_guard guard(trackerLock_);
  const auto found = rules_.find(type);
  if (found == rules_.end()) {
    return false;
  }
  rule = found->second;
  return true;
}

bool POITracker::addWarningRulesFromFile(int32_t type, const std::string& path) {
  std::lock_guard guard(trackerLock_);
  return addWarningRulesFile(warningRules_, type, path);
}

void POITracker::getTrackedPoiPoints(int32_t type, std::vector<MercatorPosition>& points) {
  points.clear();
  std::lock_guard guard(trackerLock_);
  const PoiTypeState& state = typeStates_[type];
  const VXTrackablePOI* signaled = nullptr;
  for (const auto& [poiId, place] : state.tracked) {
    if (poiId == state.signaledId) {
      signaled = &place;
    } else {
      points.push_back(mercatorPointOf(place.latitude, place.longitude));
    }
  }
  if (signaled != nullptr) {
    points.push_back(mercatorPointOf(signaled->latitude, signaled->longitude));
  }
}

void POITracker::getRouteToSignaledPoi(int32_t type, std::vector<int32_t>& polyline) {
  polyline.clear();
  std::lock_guard guard(trackerLock_);
  const PoiTypeState& state = typeStates_[type];
  if (const auto entry = state.routes.find(state.signaledId); entry != state.routes.end()) {
    polyline = entry->second.polyline;
  }
}

bool POITracker::addSignalListener(SignalListener listener) {
  std::lock_guard guard(trackerLock_);
  return addListener(signalListeners_, listener);
}

bool POITracker::addAreaListener(AreaListener listener) {
  std::lock_guard guard(trackerLock_);
  return addListener(areaListeners_, listener);
}

bool POITracker::addWarningListener(WarningListener listener) {
  std::lock_guard guard(trackerLock_);
  return addListener(warningListeners_, listener);
}

const VXPOIRule& POITracker::ruleOf(int32_t type) const {
  const auto found = rules_.find(type);
  return found != rules_.end() ? found->second : kDefaultPoiRule;
}
