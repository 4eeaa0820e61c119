#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "shared/vxcc/positioning/IPoiTracker.h"
#include "shared/vxcc/positioning/tracker/PoiTrackerRecords.h"
#include "shared/vxcc/state/VXInitParameters.h"

class CRoute;
class MapAccess;
class RouteSolver;

// Watches the places the host supplies (speed cameras and the like) and tells it which lie
// ahead of the car: close enough, in front of it, reachable along the road and, while a
// route is followed, on that route. It asks the host for the places around the car whenever
// the car leaves the area it last asked about, computes its own routes to the places with
// its own solver, and has the advisor build an audio warning for the nearest one.
//
// Every call from outside comes under the matcher's poiLock; trackerLock guards the state
// and refreshLock is held while the area is refreshed (lock order poiLock, trackerLock,
// refreshLock, a callback slot's mutex).
class POITracker : public IPoiTracker {
 public:
  POITracker(MapAccess* mapAccess, const VxRouterInitParameters& routerParameters);
  ~POITracker() override;
  POITracker(const POITracker&) = delete;
  POITracker& operator=(const POITracker&) = delete;

  void notifySignalListeners(int32_t type, const std::vector<VXSignaledPOI>& pois) override;
  void notifyAreaListeners(double latitude, double longitude, int32_t radius) override;
  void notifyWarningListeners(int32_t distance) override;
  void reset() override;
  void clearSignaledPois() override;
  void setup(int32_t radius, double refreshMargin) override;
  void setRules(int32_t type, const VXPOIRule& rule) override;
  bool getRules(int32_t type, VXPOIRule& rule) override;
  bool addWarningRulesFromFile(int32_t type, const std::string& path) override;
  void selectPoisOnRoute(const std::vector<VXTrackablePOI>& pois,
                         std::vector<int32_t>& indices) override;
  void setTrackedPois(int32_t type, const std::vector<VXTrackablePOI>& pois) override;
  void forceUpdate() override;
  void testAtNewLocation(const PoiTrackerPosition& position,
                         const SegmentForMatching& matchedSegment,
                         const std::shared_ptr<RouteItem>& matchedElement,
                         const std::shared_ptr<CRoute>& route) override;
  void getTrackedPoiPoints(int32_t type, std::vector<MercatorPosition>& points) override;
  void getRouteToSignaledPoi(int32_t type, std::vector<int32_t>& polyline) override;
  bool addSignalListener(SignalListener listener) override;
  bool addAreaListener(AreaListener listener) override;
  bool addWarningListener(WarningListener listener) override;

 private:
  // ---- State, area and rules (POITracker.cpp, PoiArea.cpp, PoiWarnings.cpp) ----

  // Every type state loses its tracked places, then its routes, links and segments; the
  // area's centre moves to the car. The caller holds trackerLock.
  void resetArea();
  // Tracks the places as the type's; the caller holds the locks.
  void trackPois(int32_t type, const std::vector<VXTrackablePOI>& pois);
  // Resets the area around the car and asks the host and the area listeners for the places
  // around it. The caller holds trackerLock; refreshLock is held meanwhile, marked as this
  // thread's, so that a host answering from inside the callback takes no lock.
  void refreshArea();
  // The rule of the type, or the default rule when it has none.
  const VXPOIRule& ruleOf(int32_t type) const;
  // The audio warning step for the nearest passing place `nearest` (tracked as `place`) of
  // the type state, before `signaledId` takes it.
  void warnOfNearest(PoiTypeState& state, const VXSignaledPOI& nearest,
                     const VXTrackablePOI& place);

  // ---- Detection (PoiDetection.cpp, PoiRouteLinks.cpp) ----

  void testPoiType(int32_t type, PoiTypeState& state);
  bool runPoiTests(const VXTrackablePOI& place, const VXPOIRule& rule);
  bool updatePoiRouteLink(const VXTrackablePOI& place, const std::shared_ptr<CRoute>& route,
                          int32_t currentItem);
  bool findPoiOnRoute(const VXTrackablePOI& place, const std::shared_ptr<CRoute>& route,
                      int32_t firstItem, int32_t& routeItem, int32_t& pointIndex);
  bool canPoiMatchSegment(const VXTrackablePOI& place, int32_t tileId, int32_t segmentIndex);

  // ---- Routes to places (PoiRouteEntries.cpp, PoiRoadMatching.cpp) ----

  bool checkRouteToPoi(const VXTrackablePOI& place);
  std::shared_ptr<CRoute> computeRouteToPoi(const PoiTrackerPosition& from,
                                            const VXTrackablePOI& place);
  void matchPoiToSegment(const VXTrackablePOI& place, SegmentForMatching& segment);
  bool hasStreetName(const std::string& name, const SegmentForMatching& segment);
  void advanceOnRouteToPoi(const VXTrackablePOI& place);
  void updateDistanceToPoi(const VXTrackablePOI& place);
  bool isStillOnRouteToPoi(const VXTrackablePOI& place);
  void forgetPoiRoute(const VXTrackablePOI& place);

  MapAccess* mapAccess_;
  std::unique_ptr<RouteSolver> routeSolver_;
  int32_t radius_ = 10000;
  // The area is refreshed when the car is farther than radius × refreshFactor from its
  // centre.
  double refreshFactor_ = 0.5;
  PoiTrackerPosition areaCentre_;
  PoiTrackerPosition position_;
  int32_t carX_ = 0;
  int32_t carY_ = 0;
  SegmentForMatching matchedSegment_;
  // The matched road element (a route item while a route is followed).
  std::shared_ptr<RouteItem> matchedElement_;
  std::map<int32_t, VXPOIRule> rules_;
  std::map<int32_t, PoiTypeState> typeStates_;
  std::mutex trackerLock_;
  std::mutex refreshLock_;
  // Who holds refreshLock: the host may answer from inside the refresh's callback, on the
  // refreshing thread, which then must not take the locks again.
  std::atomic<std::thread::id> refreshOwner_{};
  std::shared_ptr<CRoute> route_;
  std::map<std::pair<int32_t, std::string>, PoiWarningRule> warningRules_;
  // Random warning distances come from the tracker's own generator, so that drawing them
  // leaves every other user's random stream alone.
  std::mt19937 random_;
  bool stopping_ = false;
  std::set<SignalListener> signalListeners_;
  std::set<AreaListener> areaListeners_;
  std::set<WarningListener> warningListeners_;
};
