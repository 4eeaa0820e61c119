#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "shared/vxcc/base/projection/Mercator.h"
#include "shared/vxcc/data/formats/SegmentForMatching.h"
#include "shared/vxcc/data/formats/TileBox.h"
#include "shared/vxcc/positioning/following/VXRouteState.h"
#include "shared/vxcc/positioning/following/VisualAdviceFiles.h"
#include "shared/vxcc/positioning/records/GpsPosition.h"
#include "shared/vxcc/positioning/records/MatchedPosition.h"

class CRoute;
class IRouteReceiver;
class MapAccess;
class RouteItem;
class RouteManager;
class VisualAdviceRenderer;

// The matcher's memory of the followed route: takes over the route the route manager
// offers, counts the positions that match none of its items and asks for a new route once
// it counts as left, reports the destination, tracks progress and via points, moves
// matched positions ahead by the lag of the fixes, and carries live traffic to the route.
//
// Everything runs on the matcher thread under matcherLock, except: onRouteSignaled (the
// routing thread), routeCopy and the traffic slots (the traffic thread), getRoutePoints
// and the two via-point radii (the interface's threads). The route handle is published
// to other threads under a small lock of its own, never under matcherLock, since the
// traffic manager holds its own locks around the traffic slots.
class RouteFollower {
 public:
  // The box of a road tile the traffic manager names: false when the tile is not at hand.
  using TileBoxLookup = std::function<bool(uint32_t tileId, TileBox& tileBox)>;

  // Without map access no road tile is at hand for the traffic test until a lookup is set.
  RouteFollower(VisualAdviceCache& adviceFiles, RouteManager* routeManager,
                MapAccess* mapAccess = nullptr);
  RouteFollower(const RouteFollower&) = delete;
  RouteFollower& operator=(const RouteFollower&) = delete;

  // Route following

  // Takes over a route the route manager offers, checks a pending reroute and reports the
  // destination. Nothing while the route counts as left or the navigation mode is 0.
  void acknowledgeRoute(int32_t navigationMode, bool& routeChanged, bool& rerouted,
                        bool& freeDriveEvent);
  // Follows the route from its start (never null): the taking over of acknowledgeRoute.
  void takeRoute(std::shared_ptr<CRoute> route);
  // The route manager signalled a route; any thread.
  void onRouteSignaled();
  // A position matched no route item; with force the route counts as left at once.
  void countRouteMiss(bool force);
  // Asks the route manager for a new route from the raw position and its matched segment,
  // once the route counts as left and no request is pending.
  void requestReroute(IRouteReceiver* requester, const GpsPosition& rawPosition,
                      const SegmentForMatching& segment);
  // The first route item, in route order, on the segment and (unless relaxed or on a
  // pedestrian route) travelled in the position's direction; items before the current one
  // only with searchAll. Empty when none.
  std::shared_ptr<RouteItem> findRouteItem(const GpsPosition& position,
                                           const SegmentForMatching& segment, bool relaxed,
                                           bool searchAll);
  // The polyline of the route manager's usable current route as x, y pairs, for the route
  // simulation; empty without one. Never waits for the route manager.
  void getRoutePoints(std::vector<int32_t>& points);
  // Kind 0 tolerant, 1 the construction values, 2 quick to leave, 3 the given values (a
  // base or factor that is not finite is refused); any other kind changes nothing.
  void setGpsTuningParameters(int32_t kind, int32_t factor, double base, int32_t limit);
  // Empties the advice of the route state and forgets the matched route item.
  void resetRouteState();
  // The route item (and its segment) the last position matched; an item ends seeking.
  void setMatchedRouteItem(std::shared_ptr<RouteItem> item, const SegmentForMatching& segment);
  // Forgets the route: the route-left and reroute-pending flags, the route state and the
  // route itself, as when navigation stops or restarts.
  void releaseRoute();

  // The followed route; matcher thread only.
  const std::shared_ptr<CRoute>& route() const { return route_; }
  // The followed route for any thread.
  std::shared_ptr<CRoute> routeCopy() const;
  const std::shared_ptr<RouteItem>& matchedRouteItem() const { return matchedRouteItem_; }
  const SegmentForMatching& matchedSegment() const { return matchedSegment_; }
  VXRouteState& routeState() { return routeState_; }
  int32_t routeMissCount() const { return routeMissCount_; }
  int32_t routeMissLimit() const { return routeMissLimit_; }
  int32_t routeLeftCount() const { return routeLeftCount_; }
  int32_t lastLeftRouteId() const { return lastLeftRouteId_; }
  double lagBase() const { return lagBase_; }
  double lagFactor() const { return lagFactor_; }
  const GpsPosition& reroutePosition() const { return reroutePosition_; }
  const SegmentForMatching& rerouteSegment() const { return rerouteSegment_; }

  // Route progress

  // Records the matched position on the route: current item, via points, the advisor's
  // advice and speed check, the route state. False without a route or a route item. A
  // replacing speed limit is in the road's own unit, as stored (0: the road's own).
  bool advance(MatchedPosition& position, VXRouteState& state, bool speedCheck,
               int32_t replacingLimit);
  // Via-point areas entered and left, via points reached.
  void checkViaPoints(const MatchedPosition& position);
  // The route state of the position while the advisor has a current advice.
  void fillRouteState(const MatchedPosition& position, VXRouteState& state,
                      int32_t replacingLimit);
  // The via points ahead, `itemRest` metres being left on the current item.
  void fillViaPointInfos(VXRouteState& state, int32_t itemRest);
  // Moves the position ahead along the route by the distance the fixes lag behind at the
  // speed (m/s), unless the route turns away from its course.
  void correctGpsLag(MatchedPosition& position, double speed);
  // The route point after point j of item i: the next point of the item, or the second
  // point of the next item; none at the route's end.
  std::optional<MercatorPosition> getNextRoutePoint(int32_t itemIndex, int32_t pointIndex);

  // Visual advice

  // The pictures of the current and the next advice into the route state: an arrow to an
  // off-road leg (heading in degrees clockwise from the course, distance in metres), or
  // the crossings of the advisor's advice.
  void updateRouteState(VisualAdviceRenderer* renderer, bool offRoad, double offRoadHeading,
                        int32_t offRoadDistance);

  // Traffic

  // A traffic change on the listed road tiles (the matcher's traffic slot 0): outside
  // navigation it is held and replayed when navigation starts; with the route touched, a
  // traffic-aware reroute is asked for. `attached`: the matcher listens to the traffic
  // manager. Runs on the traffic thread without matcherLock.
  void trafficUpdate(const std::vector<uint32_t>& tileIds, int32_t navigationMode, bool attached,
                     const GpsPosition& rawPosition,
                     const std::function<void(SegmentForMatching&)>& copyMatchedSegment,
                     IRouteReceiver* requester);
  // Whether the route's box, widened by a tenth, meets one of the tiles.
  bool isRouteAffectedByTraffic(const std::shared_ptr<CRoute>& route,
                                const std::vector<uint32_t>& tileIds, bool attached);
  // New durations after a traffic reroute (the matcher's traffic slot 4): the report of
  // the traffic-update callback, when there is one to make.
  void routeTrafficUpdate(float newDuration, float newRouteDuration,
                          const SegmentForMatching& matchedSegment);
  // Whether traffic lies on the route ahead of the segment.
  bool isRouteAffectedAhead(const SegmentForMatching& segment);
  // A reroute with traffic asked for by the host; under matcherLock.
  void rerouteWithTraffic(IRouteReceiver* requester, const GpsPosition& rawPosition,
                          const SegmentForMatching& matchedSegment);
  // Where the boxes of road tiles come from instead of map access.
  void setTileBoxLookup(TileBoxLookup lookup) { tileBoxLookup_ = std::move(lookup); }

  // Fields

  // Metres; the interface's threads set them, never below 10.
  std::atomic<int32_t> areaEnteredRadius{30};
  std::atomic<int32_t> areaExitedRadius{30};
  // Metres within which progress towards an advice is shown; set at start-up.
  std::atomic<int32_t> adviceDistance{500};
  // 0 outside every via-point area, 1 inside the next via point's, 2 that one reached
  // while still inside its area.
  int32_t viaPointState = 0;
  // The followed route is a pedestrian one: items match whatever the direction.
  bool pedestrianRoute = false;
  // While set, misses are not counted and no reroute is asked for.
  bool seekRoute = false;
  // The position in the route of the item last matched.
  int32_t currentItemIndex = 0;
  bool destinationReported = false;
  bool advanceRan = false;
  // The route counts as left: the next requestReroute asks for a new one.
  bool routeLeft = false;
  bool reroutePending = false;
  // Set with each reroute request; the location update clears it and skips the place
  // tracker once.
  bool poiSkip = false;
  // The matched position was snapped onto an off-road leg.
  bool onLeg = false;
  // A traffic update came while no navigation ran.
  std::atomic<bool> trafficUpdateDeferred{false};
  // Seconds: the followed route's duration when it was taken over or last rerouted for
  // traffic.
  std::atomic<float> trafficRouteDuration{0.0f};

 private:
  // Replaces the followed route, publishing it to the other threads.
  void setRoute(std::shared_ptr<CRoute> route);
  // The route manager's current route when it may be followed now; null while the manager
  // is busy.
  std::shared_ptr<CRoute> usableCurrentRoute();

  VisualAdviceCache& adviceFiles_;
  RouteManager* routeManager_;
  int32_t routeMissCount_ = 0;
  int32_t routeMissLimit_ = 3;
  int32_t routeLeftCount_ = 0;
  int32_t lastLeftRouteId_ = -1;
  std::shared_ptr<RouteItem> matchedRouteItem_;
  SegmentForMatching matchedSegment_;
  std::shared_ptr<CRoute> route_;
  double lagBase_ = 12.5;
  double lagFactor_ = 1.0;
  GpsPosition reroutePosition_;
  SegmentForMatching rerouteSegment_;
  VXRouteState routeState_;
  // The host asked for a reroute with traffic: the next request is traffic-aware.
  bool trafficReroute_ = false;
  TileBoxLookup tileBoxLookup_;
  // Guards routeSignalled_.
  std::mutex followerMutex_;
  bool routeSignalled_ = false;
  // Guards the writes of route_ and every read from another thread.
  mutable std::mutex routeHandleMutex_;
};
