// The location update: a position is filtered, matched to the followed route or the nearest
// road, followed along the route, reported, and shown.

#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>
#include <cstring>
#include <mutex>
#include <string_view>

#include "shared/vxcc/advice/TsAdvisor.h"
#include "shared/vxcc/base/callbacks/VXCallbackRegistry.h"
#include "shared/vxcc/base/log/EngineLog.h"
#include "shared/vxcc/base/numbers/SaturatingTruncate.h"
#include "shared/vxcc/base/projection/Mercator.h"
#include "shared/vxcc/base/projection/PolylineDistance.h"
#include "shared/vxcc/data/access/MapAccess.h"
#include "shared/vxcc/data/formats/CountryCodeTable.h"
#include "shared/vxcc/fcd/VXFcd.h"
#include "shared/vxcc/positioning/MapMatcher.h"
#include "shared/vxcc/positioning/following/VXRouteState.h"
#include "shared/vxcc/positioning/records/PositioningGeometry.h"
#include "shared/vxcc/positioning/records/VXMatchedPositionCallback.h"
#include "shared/vxcc/render/MapRenderer.h"
#include "shared/vxcc/router/route/RouteSegment.h"
#include "shared/vxcc/traffic/RoutingTrafficSource.h"

namespace {

// A failed match keeps the last matched position while a road lies this near (world units).
constexpr float kNearRoadDistance = 2 * 50.0f;
// The segment words of a route item that leaves the road network.
constexpr int32_t kOffRoadLeg = -1;
constexpr int32_t kOffRoadReturn = -2;
// Within this many metres of its leg a position is placed on the leg.
constexpr double kLegSnapMetres = 15.0;
// Turns towards the leg smaller than this (degrees) count as none.
constexpr double kOffroadDeadBand = 10.0;
// The match history grows to 50 entries; the push that makes 51 drops the oldest 25 at once,
// leaving 26, so trimming happens in batches rather than on every push.
constexpr std::size_t kHistoryLimit = 50;
constexpr std::size_t kHistoryTrim = 25;
// Text buckets of street names.
constexpr uint8_t kStreetNameComponent = 2;
constexpr double kKmhPerMs = 3.6;

// Wraps an angle into one turn; fmod keeps the sign of its argument, so -30 stays -30 and the
// addition makes it 330, while 725 gives 5.
double inTurn(double degrees) {
  double value = std::fmod(degrees, 360.0);
  if (value < 0) {
    value += 360.0;
  }
  return value;
}

// The screen bearing from one world point to another (y grows southward).
double worldBearing(double fromX, double fromY, double toX, double toY) {
  // With y growing southward, fromY - toY is the northward step, so atan2 gives the angle
  // counterclockwise from east and 90 minus it the clockwise bearing from north: a point due east
  // gives 90, due north gives 0.
  return inTurn(90.0 - std::atan2(fromY - toY, toX - fromX) * 180.0 / M_PI);
}

// The converted vector carries longitude in x and latitude in y, so they are passed crosswise to
// placeAt, which takes latitude first as elsewhere in this file.
GpsPosition placeOfWorldPoint(double x, double y) {
  const vec2<double> degrees = mercatorToGPS(x, y);
  GpsPosition place;
  placeAt(place, degrees.y, degrees.x);
  return place;
}

}  // namespace

// Returns false for an empty position, during shutdown, or when matchAndFollow ends the update,
// and true otherwise. All matching runs under matcherLock_, which is released before
// testPlacesAhead because that method takes poiLock_ and then matcherLock_ itself.
bool MapMatcher::updateLocation(const GpsPosition& position, int32_t mode) {
  engineLog(EngineLogModule::MapMatcher, "Updating location in %d  mode to (%f, %f) -> %f", mode,
            position.latitude, position.longitude, position.course);
  engineLog(EngineLogModule::MapMatcher, "Updating location to: %f %f, heading %f",
            position.latitude, position.longitude, position.course);
  fcdMatcherHook();
  if (isEmptyPosition(position)) {
    return false;
  }
  // Set by matchAndFollow from the follower's poiSkip flag; when true, testPlacesAhead leaves out
  // the test of places ahead for this update.
  bool trackerHeld = false;
  {
    std::lock_guard guard(matcherLock_);
    if (shuttingDown_.load()) {
      return false;
    }
    updateMode_ = mode;
    if (mode == kStartingNavigation) {
      // The first matching of a navigation runs without history.
      engineLog(EngineLogModule::MapMatcher, "Starting navigation");
      matchedPosition = MatchedPosition();
      {
        // The recent fixes and the history are cleared under the same mutexes that filteredSpeed
        // and rememberMatchedPosition lock.
        std::lock_guard filterGuard(fixFilter_.mutex());
        fixFilter_.recentPositions.clear();
      }
      {
        std::lock_guard historyGuard(segmentMatcher_.historyMutex);
        segmentMatcher_.matchHistory.clear();
      }
      routeFollower_.releaseRoute();
    }
    rawPosition = position;
    keepRawPosition();
    if (roadDataReady && segmentMatcher_.bufferSegments(rawPosition) == 0) {
      engineLog(EngineLogModule::MapMatcher, "WARNING: No matching candidates found near (%f, %f)",
                rawPosition.latitude, rawPosition.longitude);
    }
    // shuttingDown_ is checked again after each step that calls out of the matcher, so an update
    // that began before shutdown stops at the next step instead of publishing.
    if (shuttingDown_.load()) {
      return false;
    }
    // Without road data or with matching turned off, the raw fix is passed through; a compass
    // value of -1.0 falls back to the GPS course.
    if (!roadDataReady || !matchedMode_.load()) {
      engineLog(EngineLogModule::MapMatcher, "Non matched mode");
      const double compass = orientedCompassHeading();
      placeAt(matchedPosition, rawPosition.latitude, rawPosition.longitude);
      matchedPosition.course = compass != -1.0 ? compass : rawPosition.course;
      matchedPosition.advanced = false;
      matchedPosition.speed = filteredSpeed();
      matchedPosition.accuracy = rawPosition.accuracy;
      matchedPosition.time = rawPosition.time;
      publishMatchedPosition();
    } else {
      // kFollowedRaw returns at once because matchAndFollow already notified the raw fix; it skips
      // the accuracy circle, the notification below and the test of places ahead.
      switch (matchAndFollow(trackerHeld)) {
        case UpdateOutcome::kEnded:
          return false;
        case UpdateOutcome::kFollowedRaw:
          return true;
        case UpdateOutcome::kShown:
          break;
      }
    }
    if (shuttingDown_.load()) {
      return false;
    }
    if (renderer_ != nullptr && matchedPosition.accuracy >= 0) {
      renderer_->setCCPAccuracy(accuracyRadius(matchedPosition.accuracy));
    }
    notifyNewPosition(getNavigationMode() == kRealGpsNavigation ? rawPosition : matchedPosition);
  }
  if (!testPlacesAhead(trackerHeld)) {
    return false;
  }
  engineLog(EngineLogModule::MapMatcher, "Finished updating location");
  engineLog(EngineLogModule::MapMatcher, "Finished matching!!");
  return true;
}

// Runs one matched update in order: acknowledge route changes, filter the fix, match it, place it,
// record it, request traffic, publish it, then advance along the route or report free drive.
// kEnded stops without a notification, kFollowedRaw means the raw fix was notified instead, and
// kShown lets updateLocation finish.
MapMatcher::UpdateOutcome MapMatcher::matchAndFollow(bool& trackerHeld) {
  bool routeChanged = false;
  bool rerouted = false;
  bool freeDriveEvent = false;
  // The three flags are filled by reference; routeChanged and rerouted later decide whether advice
  // is given at the new location.
  routeFollower_.acknowledgeRoute(getNavigationMode(), routeChanged, rerouted, freeDriveEvent);
  if (shuttingDown_.load()) {
    return UpdateOutcome::kEnded;
  }
  if (freeDriveEvent) {
    engineLog(EngineLogModule::MapMatcher, "Freedrive callback called!");
  }
  if (routeChanged) {
    engineLog(EngineLogModule::MapMatcher, "Route changed");
    forgetRouteAdvice();
    if (shuttingDown_.load()) {
      return UpdateOutcome::kEnded;
    }
    if (updateMode_ == 2) {
      engineLog(EngineLogModule::MapMatcher, "Restarting route simulation");
      startRouteSimulation();
    }
  }

  // The filter is skipped in tunnel mode 3, when navigation starts, and on a forced reprocess, so
  // rawPosition then stays the fix as received; otherwise the filter's newest fix replaces it.
  if (updateMode_ != 3 && updateMode_ != kStartingNavigation && !forceReprocess_.load()) {
    const bool strictCourse =
        followerMode_.load() == 2 &&
        (!matchedMode_.load() || getNavigationMode() == kRealGpsNavigation);
    fixFilter_.processFix(rawPosition, strictCourse);
    bool same = false;
    {
      std::lock_guard filterGuard(fixFilter_.mutex());
      same = fixFilter_.samePosition;
    }
    // An unchanged fix produces only a speed update and ends the update with nothing published.
    if (same) {
      engineLog(EngineLogModule::MapMatcher, "INFO: same position");
      notifySpeed();
      return UpdateOutcome::kEnded;
    }
    rawPosition = fixFilter_.copyNewestFix();
    keepRawPosition();
  }
  const double speed = filteredSpeed();
  engineLog(EngineLogModule::MapMatcher, "Current speed: %f", speed);
  if (shuttingDown_.load()) {
    return UpdateOutcome::kEnded;
  }

  // Tunnel mode bypasses matchPosition: the tunnel positioner handles the fix, and the update ends
  // unless the tunnel is active, in which case it goes on to computePositioning.
  if (updateMode_ == 3) {
    engineLog(EngineLogModule::MapMatcher, "Handling tunnel");
    segmentMatcher_.handleTunnelEntry(rawPosition);
    if (!tunnelPositioner_.tunnelActive.load()) {
      return UpdateOutcome::kEnded;
    }
  } else if (!matchPosition(matchedPosition, rawPosition, speed,
                            updateMode_ == kStartingNavigation)) {
    engineLog(EngineLogModule::MapMatcher, "ERROR: could not match");
    // A failed match keeps the last matched position when the matcher was certain or a road is
    // within 100 units; only far from roads is the raw fix followed. With the closest segment 150
    // units off and no certainty, the raw fix is notified.
    if (segmentMatcher_.matchingCertain ||
        segmentMatcher_.closestSegment.distance <= kNearRoadDistance) {
      return UpdateOutcome::kEnded;
    }
    engineLog(EngineLogModule::MapMatcher, "Following raw position");
    notifyNewPosition(rawPosition);
    return UpdateOutcome::kFollowedRaw;
  }

  const bool placed = segmentMatcher_.computePositioning(rawPosition, updateMode_, matchedPosition);
  routeFollower_.onLeg = false;
  if (shuttingDown_.load()) {
    return UpdateOutcome::kEnded;
  }
  bool offRoad = false;
  double offRoadHeading = 0.0;
  int32_t offRoadDistance = 0;
  if (!placed) {
    // The position may lie on a leg of the route that leaves the roads.
    const std::shared_ptr<RouteItem> item = routeFollower_.matchedRouteItem();
    // Only items whose segment word is kOffRoadLeg or kOffRoadReturn are accepted here; an item on
    // a road that could not be placed ends the update.
    if (item == nullptr || (item->segDir != kOffRoadLeg && item->segDir != kOffRoadReturn)) {
      engineLog(EngineLogModule::MapMatcher, "ERROR: could not get matched position");
      return UpdateOutcome::kEnded;
    }
    matchedPosition.routeItem = item;
    placeAt(matchedPosition, rawPosition.latitude, rawPosition.longitude);
    matchedPosition.course = rawPosition.course;
    matchedPosition.advanced = false;
    matchedPosition.speed = speed;
    matchedPosition.accuracy = rawPosition.accuracy;
    getOffroadHeading(offRoadHeading, offRoadDistance);
    offRoad = true;
  }
  matchedPosition.speed = speed;

  // Tunnel updates record no history. Real GPS, a start of navigation and a forced reprocess
  // record the match as it is; otherwise lag correction runs first, and a match behind the raw fix
  // ends the update before it is recorded or published.
  if (updateMode_ != 3) {
    if (getNavigationMode() == kRealGpsNavigation || updateMode_ == kStartingNavigation ||
        forceReprocess_.load()) {
      rememberMatchedPosition(matchedPosition);
    } else {
      segmentMatcher_.applyLagCorrection(matchedPosition, speed);
      if (segmentMatcher_.isMovingBackwards(rawPosition, matchedPosition)) {
        engineLog(EngineLogModule::MapMatcher, "ERROR: matched position in the back");
        return UpdateOutcome::kEnded;
      }
      rememberMatchedPosition(matchedPosition);
    }
  }

  // The traffic source is copied under its mutex and used after the lock is released; the
  // shared_ptr copy keeps it alive during the request.
  std::shared_ptr<RoutingTrafficSource> traffic;
  {
    std::lock_guard trafficGuard(trafficMutex_);
    traffic = trafficManager_;
  }
  if (traffic != nullptr) {
    traffic->requestTrafficForNavigation(rawPosition.longitude, rawPosition.latitude);
    if (shuttingDown_.load()) {
      return UpdateOutcome::kEnded;
    }
  }

  publishMatchedPosition();
  if (shuttingDown_.load()) {
    return UpdateOutcome::kEnded;
  }
  engineLog(EngineLogModule::MapMatcher, "Updating location finals");

  const bool advanced = routeFollower_.advance(matchedPosition, routeFollower_.routeState(),
                                               !tunnelPositioner_.tunnelActive.load(), 0);
  TsAdvisor& advisor = *currentAdvisor();
  // With no route, or while the follower seeks one, the speed is checked against the road limit
  // outside tunnels and the free-drive state is reported; otherwise the route state is updated and
  // sent.
  if (routeFollower_.route() == nullptr || routeFollower_.seekRoute) {
    if (!tunnelPositioner_.tunnelActive.load()) {
      advisor.checkSpeedInFreeDrive(matchedPosition.speed, segmentMatcher_.matchedSegment, 0);
    }
    reportFreeDrive();
    if (shuttingDown_.load()) {
      return UpdateOutcome::kEnded;
    }
  } else {
    routeFollower_.updateRouteState(renderer_ != nullptr ? &renderer_->visualAdvice() : nullptr,
                                    offRoad, offRoadHeading, offRoadDistance);
    if (shuttingDown_.load()) {
      return UpdateOutcome::kEnded;
    }
    engineLog(EngineLogModule::MapMatcher, "Callback: route state changed");
    // The limit comes from the route item with its country code, read with strnlen bounded by the
    // field's size so a code that fills the field is read without a terminator; with no item it
    // comes from the matched segment.
    const RouteItem* element = matchedPosition.routeItem.get();
    const float limit =
        element != nullptr
            ? advisor.getSpeedLimitKmh(
                  element->getSpeedLimit(),
                  std::string_view(element->countryCode,
                                   strnlen(element->countryCode, sizeof element->countryCode)))
            : advisor.getSegmentSpeedLimitKmh(segmentMatcher_.matchedSegment);
    storeSpeedLimitKmh(limit);
    // Advice at the location is requested only for a newly changed route the follower did not
    // advance on, when new-route advice is on, and for a reroute only when reroute advice is on
    // too.
    if (!advanced && routeChanged && adviceOnNewRoute_ && (!rerouted || adviceOnReroute_)) {
      advisor.updateAdviceAtLocation(matchedPosition.x, matchedPosition.y);
    }
    VXCallbackRegistry::instance().invoke<VXRouteStateCallback>(kRouteStateSlot,
                                                                routeFollower_.routeState());
  }
  // poiSkip is consumed: it holds the places-ahead test for this one update and is cleared for the
  // next.
  trackerHeld = routeFollower_.poiSkip;
  routeFollower_.poiSkip = false;
  return UpdateOutcome::kShown;
}

// Truncates with saturation, then clamps into int16_t, so a limit of 40000 is stored as 32767
// rather than wrapping.
void MapMatcher::storeSpeedLimitKmh(float limitKmh) {
  // In km/h on a route and in free drive alike: a mile country's stored limit is miles per
  // hour, and the spoken limit converts from km/h.
  currentSpeedLimit_.store(static_cast<int16_t>(
      std::clamp(saturatingTruncate(limitKmh), int{INT16_MIN}, int{INT16_MAX})));
}

// Fills freeDriveState_ from the filtered speed and the matched segment, then invokes the
// free-drive callback. The limit is stored in km/h for speech and in m/s for the state: 50 km/h
// gives about 13.9 m/s.
void MapMatcher::reportFreeDrive() {
  const SegmentForMatching& segment = segmentMatcher_.matchedSegment;
  TsAdvisor& advisor = *currentAdvisor();
  freeDriveState_.speed = filteredSpeed();
  const float limitKmh = advisor.getSegmentSpeedLimitKmh(segment);
  storeSpeedLimitKmh(limitKmh);
  freeDriveState_.speedLimit = limitKmh / kKmhPerMs;
  // The names are cleared first so that without map access, or with a bucket not loaded, the
  // previous street's names are not reported again.
  freeDriveState_.streetName.clear();
  freeDriveState_.secondRoadName.clear();
  if (mapAccess_ != nullptr) {
    // A name whose text bucket is not loaded yet stays empty; the bucket is asked for.
    mapAccess_->isTextBucketReady(0, static_cast<uint32_t>(segment.nameTextId),
                                  kStreetNameComponent, freeDriveState_.streetName);
    mapAccess_->isTextBucketReady(0, static_cast<uint32_t>(segment.secondNameTextId),
                                  kStreetNameComponent, freeDriveState_.secondRoadName);
  }
  if (shuttingDown_.load()) {
    return;
  }
  freeDriveState_.streetType = segment.roadType;
  freeDriveState_.countryCode = std::string(CountryCodeTable::codeOf(segment.countryCode));
  VXCallbackRegistry::instance().invoke<VXFreedriveStateCallback>(kFreedriveStateSlot,
                                                                  freeDriveState_);
  if (!shuttingDown_.load()) {
    engineLog(EngineLogModule::MapMatcher,
              "Freedrive state: speed=%f speed limit=%f street name=%s, street type=%u, country "
              "code=%s",
              freeDriveState_.speed, freeDriveState_.speedLimit,
              freeDriveState_.streetName.c_str(), static_cast<unsigned>(freeDriveState_.streetType),
              freeDriveState_.countryCode.c_str());
  }
}

// Takes poiLock_ first and matcherLock_ only while copying the matched position, route item and
// route, so the tracker runs without matcherLock_ held. Returns false only on shutdown; each skip
// returns true.
bool MapMatcher::testPlacesAhead(bool held) {
  std::lock_guard poiGuard(poiLock_);
  if (shuttingDown_.load()) {
    return false;
  }
  // No tracker, a held update, or advice configuration not yet loaded skips the test.
  if (poiTracker == nullptr || held || !currentAdvisor()->configLoaded) {
    return true;
  }
  PoiTrackerPosition snapshot;
  SegmentForMatching segment;
  std::shared_ptr<RouteItem> element;
  std::shared_ptr<CRoute> route;
  {
    std::lock_guard guard(matcherLock_);
    if (shuttingDown_.load()) {
      return false;
    }
    if (!roadDataReady || !matchedMode_.load()) {
      return true;
    }
    snapshot.latitude = matchedPosition.latitude;
    snapshot.longitude = matchedPosition.longitude;
    snapshot.heading = matchedPosition.course;
    snapshot.speed = matchedPosition.speed;
    snapshot.accuracy = matchedPosition.accuracy;
    snapshot.time = matchedPosition.time;
    element = matchedPosition.routeItem;
    route = routeFollower_.route();
  }
  copyMatchedSegment(segment);
  poiTracker->testAtNewLocation(snapshot, segment, element, route);
  return true;
}

// Tries the route first, then the nearest road. Without `strict`, a route match wins, and a miss
// gives false unless the follower seeks the route or has left it, in which case roads are tried.
// With `strict`, a route miss falls through to roads. Road matching needs buffered candidates;
// none gives false.
bool MapMatcher::matchPosition(MatchedPosition& matched, const GpsPosition& raw, double speed,
                               bool strict) {
  if (routeFollower_.route() != nullptr) {
    if (!strict) {
      const bool onRoute = segmentMatcher_.matchRouteItem(matched, raw, speed, false) != 0;
      if (onRoute || (!routeFollower_.seekRoute && !routeFollower_.routeLeft)) {
        return onRoute;
      }
    } else if (segmentMatcher_.matchRouteItem(matched, raw, speed, !routeFollower_.seekRoute) !=
               0) {
      return true;
    }
  }
  if (segmentMatcher_.bufferSegments(raw) == 0) {
    return false;
  }
  return segmentMatcher_.matchSegment(this, matched, raw) != 0;
}

void MapMatcher::rememberMatchedPosition(const MatchedPosition& matched) {
  std::lock_guard historyGuard(segmentMatcher_.historyMutex);
  std::vector<MatchedPosition>& history = segmentMatcher_.matchHistory;
  history.push_back(matched);
  if (history.size() > kHistoryLimit) {
    history.erase(history.begin(), history.begin() + kHistoryTrim);
  }
}

// Projects the matched position onto each piece of the matched leg and keeps the nearest foot in
// metres. Within 15 m the position is snapped onto the foot, takes the piece's bearing as course
// and sets onLeg; farther off, the heading aims at a point ahead along the leg. `distance` gets
// metres to the leg or to the aimed point.
void MapMatcher::headingToMatchedLeg(double& heading, int32_t& distance) {
  const std::shared_ptr<RouteItem> leg = matchedPosition.routeItem;
  // A leg with fewer than two points has no piece; the course stands and the distance is 0.
  if (leg == nullptr || leg->points.size() < 2) {
    heading = matchedPosition.course;
    distance = 0;
    return;
  }
  const std::vector<MercatorPosition>& points = leg->points;
  const double mx = matchedPosition.x;
  const double my = matchedPosition.y;
  double nearest = std::numeric_limits<double>::infinity();
  std::size_t piece = 0;
  double projectedX = 0.0;
  double projectedY = 0.0;
  for (std::size_t i = 0; i + 1 < points.size(); ++i) {
    const PieceFoot foot = footOnPiece(mx, my, points[i], points[i + 1]);
    const double px = static_cast<float>(foot.x);
    const double py = static_cast<float>(foot.y);
    const double d = positionDistanceMetres(matchedPosition, placeOfWorldPoint(px, py));
    if (d < nearest) {
      nearest = d;
      piece = i;
      projectedX = px;
      projectedY = py;
    }
  }
  // When no piece gave a finite distance, the course stands and the distance is INT_MAX.
  if (!std::isfinite(nearest)) {
    heading = matchedPosition.course;
    distance = INT_MAX;
    return;
  }
  if (nearest > kLegSnapMetres) {
    // Aim at the point as far along the leg as the leg lies away.
    std::size_t target = piece + 1;
    // Piece lengths are summed from the end of the nearest piece until they reach the distance to
    // the leg or the last point: at 40 m away with following pieces of 30 m and 25 m, the aim is
    // the point 55 m along.
    double walked = 0.0;
    while (walked < nearest && target + 1 < points.size()) {
      walked += positionDistanceMetres(placeOfWorldPoint(points[target].x, points[target].y),
                                       placeOfWorldPoint(points[target + 1].x, points[target + 1].y));
      ++target;
    }
    heading = worldBearing(mx, my, points[target].x, points[target].y);
    distance = saturatingTruncate(positionDistanceMetres(
        matchedPosition, placeOfWorldPoint(points[target].x, points[target].y)));
    return;
  }
  const GpsPosition onLeg = placeOfWorldPoint(projectedX, projectedY);
  placeAt(matchedPosition, onLeg.latitude, onLeg.longitude);
  heading = worldBearing(points[piece].x, points[piece].y, points[piece + 1].x,
                         points[piece + 1].y);
  matchedPosition.course = heading;
  routeFollower_.onLeg = true;
  distance = saturatingTruncate(nearest);
}

// Turns the unsigned difference between course and leg heading into a clockwise turn. Course 350
// and leg 20 differ by 30, and 350 + 30 wraps to 20, so the turn is 30; course 20 and leg 350 also
// differ by 30, but 20 + 30 misses 350, so the turn is 330. A snap onto the leg sets the course to
// the leg's bearing before it is read here.
void MapMatcher::getOffroadHeading(double& heading, int32_t& distance) {
  double legHeading = 0.0;
  headingToMatchedLeg(legHeading, distance);
  const double course = matchedPosition.course;
  double turn = headingDifference(course, legHeading);
  if (turn < kOffroadDeadBand) {
    heading = 0.0;
    return;
  }
  // The difference has no side: a right turn brings the course onto the leg.
  if (headingDifference(inTurn(turn + course), legHeading) >= 1.0) {
    turn = 360.0 - turn;
  }
  turn = inTurn(turn);
  engineLog(EngineLogModule::MapMatcher, "Offroad heading: %f", turn);
  heading = turn;
}

void MapMatcher::forgetRouteAdvice() {
  routeFollower_.resetRouteState();
  adviceFiles.restart();
}

double MapMatcher::filteredSpeed() {
  std::lock_guard filterGuard(fixFilter_.mutex());
  return fixFilter_.filteredSpeed;
}

// Clamps to the largest float before the cast, so a huge double becomes FLT_MAX instead of
// infinity.
float MapMatcher::accuracyRadius(double metres) {
  return static_cast<float>(std::min(metres, static_cast<double>(std::numeric_limits<float>::max())));
}

void MapMatcher::publishMatchedPosition() {
  const VXMatchedPositionRecord record{matchedPosition.latitude, matchedPosition.longitude,
                                       matchedPosition.course, matchedPosition.speed,
                                       matchedPosition.accuracy};
  VXCallbackRegistry::instance().invoke<VXMatchedPositionCallback>(kMatchedPositionSlot, record);
}

// Runs for an unchanged fix. Only at or below the threshold (5 on road types 9 and 10, 20
// otherwise) is the speed clock ticked; when it reports a reduction, the new filtered speed goes
// to the route state, or in free drive to the free-drive state, whose callback fires only when the
// navigation mode is not kNoNavigation.
void MapMatcher::notifySpeed() {
  SegmentForMatching matched;
  copyMatchedSegment(matched);
  const double threshold = matched.roadType == 9 || matched.roadType == 10 ? 5.0 : 20.0;
  if (filteredSpeed() > threshold) {
    return;
  }
  const bool reduced = fixFilter_.tickSpeedClock(true);
  engineLog(EngineLogModule::MapMatcher, "speed clock: %s", reduced ? "YES" : "NO");
  if (!reduced) {
    return;
  }
  const double speed = filteredSpeed();
  matchedPosition.speed = speed;
  if (routeFollower_.route() == nullptr) {
    freeDriveState_.speed = speed;
    if (getNavigationMode() != kNoNavigation) {
      engineLog(EngineLogModule::MapMatcher, "Notifying speed in freedrive mode %f", speed);
      VXCallbackRegistry::instance().invoke<VXFreedriveStateCallback>(kFreedriveStateSlot,
                                                                      freeDriveState_);
    }
  } else {
    routeFollower_.routeState().currentSpeed = speed;
    engineLog(EngineLogModule::MapMatcher, "Notifying speed in navigation mode %f", speed);
    VXCallbackRegistry::instance().invoke<VXRouteStateCallback>(kRouteStateSlot,
                                                                routeFollower_.routeState());
  }
}
