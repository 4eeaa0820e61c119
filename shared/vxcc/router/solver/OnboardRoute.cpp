// A whole route on the device: the on-board locks around it, the legs between its via points
// in the four ways of visiting them, each leg's matching of its ends, and the remapping of an
// end that lies on a small island of the road graph.

#include <algorithm>
#include <cmath>
#include <mutex>
#include <numeric>
#include <shared_mutex>
#include <vector>

#include "shared/vxcc/base/log/EngineLog.h"
#include "shared/vxcc/data/access/MapAccess.h"
#include "shared/vxcc/router/map/CRoutingMap.h"
#include "shared/vxcc/router/route/CRoute.h"
#include "shared/vxcc/router/solver/RouteSolver.h"
#include "shared/vxcc/router/solver/RoutingLocks.h"
#include "shared/vxcc/router/vocabulary/RouteApiCode.h"
#include "shared/vxcc/router/vocabulary/RouteMode.h"

namespace {

// Both ends of a leg that have no imposed segment are matched to a road within this distance, at
// match level 5, by `matchPosition`.
constexpr float kMatchDistanceMetres = 12000.0f;
constexpr int32_t kMatchLevel = 5;
// Islands: roads within this distance are candidates for a new end.
constexpr float kIslandRadiusMetres = 2000.0f;
// Passed to `getRoadTilesAround` when `wideIslandSearch` returns true; the narrow level below is
// used otherwise.
constexpr int32_t kWideIslandLevel = 5;
constexpr int32_t kNarrowIslandLevel = 4;
// The "best" via point starts against this sum of leg durations.
constexpr double kNoBestDuration = 10000000000.0;
// A magnetic via point moves along the next leg by this share of the trip's straight length.
constexpr double kMagneticShare = 0.1;
// Segment class field (bits 26-29 of segment word 2): 0 on the main road levels.
constexpr uint32_t kClassFieldShift = 2;

// Compared against `request.viaType`: best and TSP reshape the point list in `routeViaPoints`,
// magnetic moves via points in `routeLegs`, and exact, like any other value, routes the points as
// given.
enum ViaType : int32_t { kViaExact = 0, kViaMagnetic = 1, kViaBest = 2, kViaTsp = 3 };

// A segment counts as imposed only when both its tile and its segment index are non-negative; a
// negative value in either lets the leg match that end freely by position.
bool imposed(const SDirectionalBriefSegment& segment) {
  return segment.tileId >= 0 && segment.segmentIndex >= 0;
}

// A route end as a point of a via computation.
ViaPointEntry endEntry(const std::array<int32_t, 2>& mercator) {
  // The caller fields and the working fields start equal; a magnetic move or a recorded match
  // later changes only the working position, so the caller's point stays known.
  ViaPointEntry entry;
  const std::array<float, 2> geo = inputGeoOf(mercator);
  entry.callerLongitude = entry.longitude = geo[0];
  entry.callerLatitude = entry.latitude = geo[1];
  entry.mercatorX = mercator[0];
  entry.mercatorY = mercator[1];
  return entry;
}

// Keeps the entry, the Mercator pair and the geographic pair of the start in step; `computeLeg`
// matches on the Mercator pair.
void setLegStart(SRouteSolverInput& leg, const ViaPointEntry& point) {
  leg.legStart = point;
  leg.startMercator = {point.mercatorX, point.mercatorY};
  leg.startGeo = {point.longitude, point.latitude};
}

// Same as `setLegStart`, for the leg's destination.
void setLegDestination(SRouteSolverInput& leg, const ViaPointEntry& point) {
  leg.legDestination = point;
  leg.destinationMercator = {point.mercatorX, point.mercatorY};
  leg.destinationGeo = {point.longitude, point.latitude};
}

// The leg starts where the route so far ends: on its last segment, in its direction (either
// direction for pedestrians).
void imposeContinuation(SRouteSolverInput& leg, const RouteElement& last, bool pedestrian) {
  // `segDir` holds the segment index in bits 1 to 12 and the direction in bit 0. For example, 37
  // gives segment (37 & 0x1FFF) >> 1 = 18 and direction 2 - (37 & 1) = 1, while 36 gives segment
  // 18, direction 2. A point index of -1 leaves the point on the segment free.
  leg.startSegment.tileId = last.tileId;
  leg.startSegment.segmentIndex = (last.segDir & 0x1FFF) >> 1;
  leg.startSegment.pointIndex = -1;
  leg.startSegment.direction =
      pedestrian ? SDirectionalBriefSegment::kEitherDirection : 2 - (last.segDir & 1);
}

// The position of the polyline's point where it has run `distance` map units.
bool pointAlong(const std::vector<int32_t>& values, double distance, std::array<int32_t, 2>& at) {
  // `values` interleaves x and y, so `count` is the number of points; an empty or one-value list
  // yields false and leaves `at` untouched.
  const std::size_t count = values.size() / 2;
  if (count == 0)
    return false;
  double run = 0.0;
  // Returns the first point of the piece on which the running length reaches `distance`, not a
  // point interpolated inside it. For points (0,0), (3,4), (6,8) and distance 5, the first piece
  // is 5 long, so (0,0) is returned; a single point, or a line shorter than `distance`, returns
  // the last point.
  for (std::size_t i = 0; i + 1 < count; ++i) {
    run += std::hypot(static_cast<double>(values[2 * i + 2]) - values[2 * i],
                      static_cast<double>(values[2 * i + 3]) - values[2 * i + 1]);
    if (run >= distance) {
      at = {values[2 * i], values[2 * i + 1]};
      return true;
    }
  }
  at = {values[2 * (count - 1)], values[2 * (count - 1) + 1]};
  return true;
}

// Sums the matrix entry of each consecutive pair in `order` (row is the from-point, column the
// to-point) in 64 bits, so several large 32-bit entries can be added without overflow.
int64_t orderCost(const std::vector<int32_t>& matrix, std::size_t size,
                  const std::vector<std::size_t>& order) {
  int64_t cost = 0;
  for (std::size_t i = 0; i + 1 < order.size(); ++i)
    cost += matrix[order[i] * size + order[i + 1]];
  return cost;
}

}  // namespace

// Takes the route's write lock itself, so callers must not hold it. Length and duration are always
// replaced; the no-traffic duration is replaced when the route has none yet or the new value is
// positive.
void RouteSolver::copyTotalsToRoute(CRoute& route) {
  std::unique_lock<std::shared_mutex> writing(route.lock);
  route.routeLength = totals.length;
  route.duration = totals.duration;
  // A value of 0 or less never replaces a known one.
  if (route.durationNoTraffic == 0.0f || totals.durationNoTraffic > 0.0f)
    route.durationNoTraffic = totals.durationNoTraffic;
}

// Serialises whole computations on the global on-board mutex when one is set, then holds the
// shared locks for the whole computation and writes status and API code to the route at the end.
RouteStatus RouteSolver::RouteOnboard(const SRouteSolverInput& request, CRoute& route,
                                      bool keepSearchState) {
  engineLog(EngineLogModule::Router, "RouteOnboard - GO!");
  std::unique_lock<std::mutex> onboard;
  if (gAntiMultiThreadingMutexPtr != nullptr) {
    onboard = std::unique_lock<std::mutex>(*gAntiMultiThreadingMutexPtr);
    engineLog(EngineLogModule::Router, "Passed gAntiMultiThreadingMutexPtr!");
  }
  // Totals are cleared so no length or duration of the previous computation leaks into this one.
  totals = {};
  // Every leg of this computation searches with its input's penalties, whatever the
  // solver's previous computation was penalised by.
  penaltiesApplied = false;

  const SRouteProfile& profile = request.routeProfile;
  // Held in shared mode only when the profile uses live traffic for routing or for its ETA and a
  // map lock exists.
  std::shared_lock<std::shared_mutex> traffic;
  if ((profile.useLiveTraffic || profile.useLiveTrafficETA) && routingMapLock != nullptr) {
    traffic = std::shared_lock<std::shared_mutex>(*routingMapLock);
    engineLog(EngineLogModule::Router, "LOCK ... TRAFFIC!!.");
  }
  // The route manager's solver changes the routing map under the write side; the place
  // tracker's solver reads it under the read side for the whole computation.
  std::shared_lock<std::shared_mutex> poiTracker;
  // The place-tracker lock is skipped when the search state is kept or tiles are released live.
  if (!keepSearchState && !liveTileRelease) {
    engineLog(EngineLogModule::Router, "LOCK ... POI TRACKER!!.");
    poiTracker = std::shared_lock<std::shared_mutex>(gPoiTrackerRoutingLock);
  } else {
    engineLog(EngineLogModule::Router, "NO Lock ... POI tracker");
  }

  route.reset(1);
  engineLog(EngineLogModule::Router, "Routing Onboard.");
  {
    // Via records of any earlier route are dropped under the write lock before any leg runs.
    std::unique_lock<std::shared_mutex> writing(route.lock);
    route.viaInfo.clear();
    route.viaCount = 0;
  }

  RouteStatus status = eSUCCESS;
  // Without via points the request is a single leg that is both first and last; totals, both
  // matches and finalisation reach the route only on success.
  if (request.viaPoints.empty()) {
    status = computeLeg(request, route, keepSearchState, true, true);
    if (status == eSUCCESS) {
      copyTotalsToRoute(route);
      std::unique_lock<std::shared_mutex> writing(route.lock);
      route.startMatch = startMatch;
      route.destinationMatch = destinationMatch;
      route.finalize();
    }
  } else {
    status = routeViaPoints(request, route, keepSearchState);
  }

  // A cancel read here overrides any leg status, success included.
  if (!keepRunning)
    status = eCOMPUTATION_CANCELED;
  {
    std::unique_lock<std::shared_mutex> writing(route.lock);
    route.status = status;
    route.apiCode = resultClassToApiCode(routeStatusToResultClass(status));
  }
  engineLog(EngineLogModule::Router, "Onboard route %s",
            status == eSUCCESS ? " succeeded" : " failed");
  // `lastStatus` and the missing-tile request both see the final status, after the cancel check.
  lastStatus = status;
  requestMissingTiles(status, &route);

  // Statistics are logged only when router logging is on, under the routing tiles' lock; the three
  // sizes are literals, not measured.
  if (EngineLog::instance().isModuleEnabled(static_cast<int32_t>(EngineLogModule::Router))) {
    std::lock_guard<std::mutex> tiles(CRoutingMap::tileLock());
    engineLog(EngineLogModule::Router, "\n\nMAP SEGMENTS: %d MAP NODES %d small %d big\n\n",
              static_cast<int32_t>(routingTiles->totalSegments),
              static_cast<int32_t>(routingTiles->nodes.size() - routingTiles->nodes.bigCount()),
              static_cast<int32_t>(routingTiles->nodes.bigCount()));
    engineLog(EngineLogModule::Router, "SEGMENT size %d SMALL NODE size %d BIG NODE size %d \n", 24,
              24, 56);
  }
  // The locks go in reverse order as the scope ends.
  poiTracker = {};
  traffic = {};
  return status;
}

RouteStatus RouteSolver::routeViaPoints(const SRouteSolverInput& request, CRoute& route,
                                        bool keepSearchState) {
  engineLog(EngineLogModule::Router, "Routing with via points.");
  const bool pedestrian = isPedestrianProfile(request.routeProfile.profile);
  // `busyFlag` stays true for the whole via computation, trial legs included; each real leg runs
  // with the caller's value, and the value is restored before returning.
  const bool savedBusy = busyFlag;
  busyFlag = true;

  // Start, via points in request order, then destination, so n via points make n + 1 legs.
  std::vector<ViaPointEntry> points;
  points.reserve(request.viaPoints.size() + 2);
  points.push_back(endEntry(request.startMercator));
  points.insert(points.end(), request.viaPoints.begin(), request.viaPoints.end());
  points.push_back(endEntry(request.destinationMercator));

  RouteStatus status = eSUCCESS;
  // The best type cuts the list to three points and the TSP type reorders it before any leg is
  // routed; a failure there skips routing.
  switch (request.viaType) {
    case kViaBest:
      status = chooseBestViaPoint(request, points);
      break;
    case kViaTsp:
      status = orderViaPoints(request, points);
      break;
    default:
      break;
  }
  if (status == eSUCCESS)
    status = routeLegs(request, route, points, keepSearchState, savedBusy, pedestrian);

  busyFlag = savedBusy;
  // The input is stored whatever the status; `destinationMatch` comes from the last leg computed.
  route.setInput(request);
  if (status == eSUCCESS) {
    std::unique_lock<std::shared_mutex> writing(route.lock);
    route.destinationMatch = destinationMatch;
    route.finalize();
  }
  return status;
}

// With the base totals cleared, `totals` after a trial holds that trial leg alone. Trials never
// keep search state.
RouteStatus RouteSolver::computeTrialLeg(const SRouteSolverInput& leg, bool firstLeg, bool lastLeg,
                                         CRoute& trial) {
  // Trials never count towards the route's totals.
  baseTotals = {};
  return computeLeg(leg, trial, false, firstLeg, lastLeg);
}

RouteStatus RouteSolver::chooseBestViaPoint(const SRouteSolverInput& request,
                                            std::vector<ViaPointEntry>& points) {
  // Each candidate via point is scored by two trial legs, start to via and via to destination, and
  // the lowest sum of durations wins. For via A at 600 + 900 = 1500 s and via B at 700 + 700 =
  // 1400 s, B is chosen; on a tie the earlier one stays.
  const bool pedestrian = isPedestrianProfile(request.routeProfile.profile);
  const ViaPointEntry destination = points.back();
  double best = kNoBestDuration;
  // If no sum is below `kNoBestDuration`, the first via point is kept.
  std::size_t chosen = 1;
  for (std::size_t i = 1; i + 1 < points.size(); ++i) {
    // Each leg's set-up lets the search run again: a cancel is read between them.
    if (!keepRunning)
      return eCOMPUTATION_CANCELED;
    CRoute trial(0, {});
    SRouteSolverInput first = request;
    // The via point is matched freely; the request's imposed start segment still applies to this
    // trial.
    first.destinationSegment.reset();
    setLegDestination(first, points[i]);
    RouteStatus status = computeTrialLeg(first, true, false, trial);
    // Any failing trial ends the whole choice with that status.
    if (status != eSUCCESS)
      return status;
    const double toVia = totals.duration;

    SRouteSolverInput second = request;
    second.startSegment.reset();
    setLegStart(second, points[i]);
    setLegDestination(second, destination);
    // Cars and other non-pedestrian profiles start the second trial on the first trial's last
    // segment, in its direction; pedestrians match the via point freely.
    if (!pedestrian && !trial.elements.empty())
      imposeContinuation(second, trial.elements.back(), false);
    status = computeTrialLeg(second, false, true, trial);
    if (status != eSUCCESS)
      return status;
    const double sum = toVia + totals.duration;
    if (sum < best) {
      best = sum;
      chosen = i;
    }
  }
  // Every other via point is dropped; the legs run start, chosen via, destination.
  points = {points.front(), points[chosen], destination};
  return eSUCCESS;
}

RouteStatus RouteSolver::orderViaPoints(const SRouteSolverInput& request,
                                        std::vector<ViaPointEntry>& points) {
  // The count is checked before any trial, since the matrix takes size × (size − 1) trial legs and
  // the search below tries every order of the via points, (viaCount)! of them.
  const std::size_t viaCount = points.size() - 2;
  if (viaCount > kMaxTspViaPoints) {
    engineLogError(EngineLogModule::Router, "TSP route with %d via points refused",
                   static_cast<int32_t>(viaCount));
    return eINVALID_PARAMS;
  }
  const std::size_t size = points.size();
  // Row-major: `matrix[i * size + j]` is the duration from point i to point j. The diagonal stays
  // at `kUnreachedCost` but is never read, since an order never repeats a point.
  std::vector<int32_t> matrix(size * size, kUnreachedCost);
  for (std::size_t i = 0; i < size; ++i) {
    for (std::size_t j = 0; j < size; ++j) {
      if (i == j)
        continue;
      if (!keepRunning)
        return eCOMPUTATION_CANCELED;
      SRouteSolverInput pair = request;
      // Only legs leaving the start keep the request's imposed start segment, and only legs
      // reaching the destination keep its imposed destination segment.
      if (i != 0)
        pair.startSegment.reset();
      if (j != size - 1)
        pair.destinationSegment.reset();
      setLegStart(pair, points[i]);
      setLegDestination(pair, points[j]);
      CRoute trial(0, {});
      const RouteStatus status = computeTrialLeg(pair, true, true, trial);
      if (status != eSUCCESS)
        return status;
      // Durations are truncated to whole seconds in 32 bits.
      matrix[i * size + j] = static_cast<int32_t>(totals.duration);
    }
  }
  // Start first and destination last; the first order of least cost wins.
  std::vector<std::size_t> order(size);
  // `next_permutation` over the middle, starting from the sorted identity, visits every order of
  // the via points once. With two via points it compares 0,1,2,3 against 0,2,1,3, costing m01 +
  // m12 + m23 and m02 + m21 + m13.
  std::iota(order.begin(), order.end(), 0);
  std::vector<std::size_t> bestOrder = order;
  // An order is taken only when its cost is below `kUnreachedCost`; if none is, the request order
  // stays.
  int64_t bestCost = kUnreachedCost;
  do {
    const int64_t cost = orderCost(matrix, size, order);
    if (cost < bestCost) {
      bestCost = cost;
      bestOrder = order;
    }
  } while (keepRunning && std::next_permutation(order.begin() + 1, order.end() - 1));
  std::vector<ViaPointEntry> ordered;
  ordered.reserve(size);
  for (const std::size_t index : bestOrder)
    ordered.push_back(points[index]);
  points = std::move(ordered);
  return eSUCCESS;
}

RouteStatus RouteSolver::routeLegs(const SRouteSolverInput& request, CRoute& route,
                                   std::vector<ViaPointEntry>& points, bool keepSearchState,
                                   bool savedBusy, bool pedestrian) {
  // Leg k runs from `points[k]` to `points[k + 1]`, so `lastLeg` is the index of the final leg.
  const std::size_t lastLeg = points.size() - 2;
  // One tenth of the straight Mercator distance from start to destination: for start (0,0) and
  // destination (30000,40000), 0.1 × 50000 = 5000 map units.
  const double magneticDistance =
      kMagneticShare *
      std::hypot(static_cast<double>(request.destinationMercator[0]) - request.startMercator[0],
                 static_cast<double>(request.destinationMercator[1]) - request.startMercator[1]);
  bool firstLeg = true;
  RouteStatus status = eSUCCESS;
  // The totals reached at the end of the last leg that succeeded.
  RouteTotals reached{};
  for (std::size_t k = 0; k <= lastLeg; ++k) {
    if (!keepRunning)
      return eCOMPUTATION_CANCELED;
    // Each leg copies the request; only the first keeps the imposed start segment and only the
    // last keeps the imposed destination segment.
    SRouteSolverInput leg = request;
    if (!firstLeg)
      leg.startSegment.reset();
    if (k != lastLeg)
      leg.destinationSegment.reset();

    // Before leg k is routed, a trial of the next leg (from via k + 1 to the point after it) moves
    // via k + 1 by `magneticDistance` along that trial's polyline; the moved point becomes this
    // leg's destination and the next leg's start. The last leg has no next leg, so no move.
    if (request.viaType == kViaMagnetic && k < lastLeg) {
      SRouteSolverInput next = leg;
      next.startSegment.reset();
      // The move runs along the trial's polyline, whatever the route itself carries.
      next.computeFlags |= CRoute::kMercatorPointsContent;
      setLegStart(next, points[k + 1]);
      setLegDestination(next, points[k + 2]);
      CRoute trial(0, {});
      const RouteStatus trialStatus = computeTrialLeg(next, true, true, trial);
      // A failing trial ends the route with its status.
      if (trialStatus != eSUCCESS)
        return trialStatus;
      std::array<int32_t, 2> moved{};
      if (pointAlong(trial.mercatorPoints, magneticDistance, moved)) {
        ViaPointEntry& point = points[k + 1];
        point.mercatorX = moved[0];
        point.mercatorY = moved[1];
        const std::array<float, 2> geo = inputGeoOf(moved);
        point.longitude = geo[0];
        point.latitude = geo[1];
      }
    }

    // Set after the magnetic move, so the leg ends at the moved point.
    setLegStart(leg, points[k]);
    setLegDestination(leg, points[k + 1]);
    // Every leg after a success starts on the route's last segment, in its direction, or in either
    // direction for pedestrians.
    if (!firstLeg && !route.elements.empty())
      imposeContinuation(leg, route.elements.back(), pedestrian);

    // The real leg runs with the caller's busy value; the flag goes back to true for any later
    // trial.
    busyFlag = savedBusy;
    baseTotals = reached;
    const RouteStatus legStatus = computeLeg(leg, route, keepSearchState, firstLeg, k == lastLeg);
    busyFlag = true;
    // The record starts as the leg's destination entry and is filled according to the leg's
    // outcome.
    ViaPointEntry record = points[k + 1];

    if (legStatus == eSUCCESS) {
      reached = totals;
      // On success the via position becomes where the destination matched on the road, with its
      // geographic position derived from it; the time and distance come from the totals after the
      // leg, truncated.
      record.mercatorX = destinationMatch.projected.x;
      record.mercatorY = destinationMatch.projected.y;
      const std::array<float, 2> geo = inputGeoOf({record.mercatorX, record.mercatorY});
      record.longitude = geo[0];
      record.latitude = geo[1];
      record.viaState = 1;
      record.timeToVia = static_cast<int32_t>(totals.duration);
      record.distanceToVia = static_cast<int32_t>(totals.length);
      {
        std::unique_lock<std::shared_mutex> writing(route.lock);
        if (!route.elements.empty())
          record.segDir = route.elements.back().globalSegmentId();
        // The final leg's destination is the route's destination, so it gets no via record.
        if (k < lastLeg) {
          route.viaInfo.push_back(record);
          route.viaCount = static_cast<int32_t>(route.viaInfo.size());
        }
      }
      // Totals reach the route after each successful leg, so the route keeps the progress made if
      // a later leg fails.
      copyTotalsToRoute(route);
      if (firstLeg) {
        std::unique_lock<std::shared_mutex> writing(route.lock);
        route.startMatch = startMatch;
      }
      // `firstLeg` turns false only after a success: if the first leg fails as same-place, the
      // next leg is still routed as first, with the request's imposed start segment and no
      // continuation.
      firstLeg = false;
      status = eSUCCESS;
      continue;
    }

    // State 2 marks a via at the same place as its leg's start, 4 any other failure; below, the
    // via the leg began at moves from the reached list to the unreached list with state 3.
    const bool samePlace = legStatus == eSOURCE_AND_DESTINATION_ARE_THE_SAME;
    record.viaState = samePlace ? 2 : 4;
    {
      std::unique_lock<std::shared_mutex> writing(route.lock);
      // The via point the leg began at was reached, but the route does not go on from it.
      if (!firstLeg && !route.viaInfo.empty()) {
        ViaPointEntry left = route.viaInfo.back();
        route.viaInfo.pop_back();
        route.viaCount = static_cast<int32_t>(route.viaInfo.size());
        left.viaState = 3;
        route.unreachedVias.push_back(left);
      }
      route.unreachedVias.push_back(record);
      route.unreachedViaCount = static_cast<uint32_t>(route.unreachedVias.size());
    }
    // A same-place leg is skipped: the status is success unless it was the first leg, and a later
    // success replaces it.
    if (samePlace) {
      status = firstLeg ? legStatus : eSUCCESS;
      continue;
    }
    // Any other failure ends the route; a destination that cannot be matched on a leg before the
    // last is reported as an invalid way point, e.g. eINVALID_DESTINATION on leg 0 of 2 becomes
    // eINVALID_WAY_POINT.
    return legStatus == eINVALID_DESTINATION && k < lastLeg ? eINVALID_WAY_POINT : legStatus;
  }
  return status;
}

// Matches both ends, optionally reuses the last backward search, orders two ends on one segment,
// searches, and remaps an end stranded on a small island. Via legs copy a request whose via list
// is not empty, so they never reuse.
RouteStatus RouteSolver::computeLeg(const SRouteSolverInput& leg, CRoute& route,
                                    bool keepSearchState, bool firstLeg, bool lastLeg) {
  // The backward tree of the previous computation still leads to the same destination.
  const bool reuse = !keepSearchState && leg.continueWord == 2 && continueWord != 1 &&
                     !onlineMode && !turnBackFlag && !imposed(leg.destinationSegment) &&
                     leg.viaPoints.empty() && input.destinationMercator == leg.destinationMercator;
  // The cost scale is set before `SetRouteMode`, which runs with it.
  costScaleFactor = costScaleForMap(leg.routeProfile);
  RouteStatus status = SetRouteMode(leg, &route, reuse);
  // Only this failure writes its status to the route here; later failures just return it to the
  // caller.
  if (status != eSUCCESS) {
    std::unique_lock<std::shared_mutex> writing(route.lock);
    route.status = status;
    route.apiCode = resultClassToApiCode(routeStatusToResultClass(status));
    return status;
  }

  // An imposed start must match on its given segment; otherwise the nearest road within
  // `kMatchDistanceMetres` is taken, using the start heading. A free match that failed because of
  // a cancel reports the cancel instead.
  if (imposed(leg.startSegment)) {
    if (!matchPointOnGivenSegment(leg.startMercator[0], leg.startMercator[1],
                                  leg.startSegment.tileId, leg.startSegment.segmentIndex,
                                  leg.startSegment.direction, startMatch)) {
      engineLog(EngineLogModule::Router, "FAILED matchPointOnGivenSegment on imposed start.");
      return eINVALID_SOURCE;
    }
  } else if (!matchPosition(leg.startMercator[0], leg.startMercator[1], leg.startHeading,
                            kMatchDistanceMetres, leg.routeProfile, startMatch, kMatchLevel)) {
    if (!keepRunning)
      return eCOMPUTATION_CANCELED;
    engineLog(EngineLogModule::Router, "FAILED mapping the start.");
    return eINVALID_SOURCE;
  }
  // Same as the start, with no heading (-1) for the free match.
  if (imposed(leg.destinationSegment)) {
    if (!matchPointOnGivenSegment(leg.destinationMercator[0], leg.destinationMercator[1],
                                  leg.destinationSegment.tileId,
                                  leg.destinationSegment.segmentIndex,
                                  leg.destinationSegment.direction, destinationMatch)) {
      engineLog(EngineLogModule::Router, "FAILED matchPointOnGivenSegment on imposed destination.");
      return eINVALID_DESTINATION;
    }
  } else if (!matchPosition(leg.destinationMercator[0], leg.destinationMercator[1], -1,
                            kMatchDistanceMetres, leg.routeProfile, destinationMatch,
                            kMatchLevel)) {
    if (!keepRunning)
      return eCOMPUTATION_CANCELED;
    engineLog(EngineLogModule::Router, "FAILED mapping the destination.");
    return eINVALID_DESTINATION;
  }

  // Never true in reach mode; two ends on one segment skip the reuse and are ordered first.
  const bool sameSegment = !reachMode && startMatch.tileId == destinationMatch.tileId &&
                           startMatch.segmentIndex == destinationMatch.segmentIndex;
  // A failed reuse resets the route and falls through to a full search.
  if (!sameSegment && reuse && reuseBackwardSearch(route))
    return eSUCCESS;

  if (sameSegment) {
    // Returns same-place for ends that coincide, which stops the leg.
    status = orderOnSameSegment(leg);
    if (status != eSUCCESS)
      return status;
  }

  // The search is handed the destination segment before the start segment.
  status = searchAndResolve(destinationMatch.segmentIndex, destinationMatch.tileId,
                            startMatch.segmentIndex, startMatch.tileId, &route, keepSearchState,
                            firstLeg, lastLeg);
  // A stranded start is remapped only on the first leg. Its result may be a stranded destination,
  // which the next check then remaps.
  if (status == eSMALL_SOURCE_ISLAND && firstLeg) {
    engineLog(EngineLogModule::Router, "Remapping the start.");
    status = remapIsland(status, startMatch, destinationMatch, route, keepSearchState,
                         wideIslandSearch(leg.startSegment, leg.routeProfile), firstLeg, lastLeg);
  }
  if (status == eSMALL_DESTINATION_ISLAND) {
    engineLog(EngineLogModule::Router, "Remapping the destination.");
    status =
        remapIsland(status, startMatch, destinationMatch, route, keepSearchState,
                    wideIslandSearch(leg.destinationSegment, leg.routeProfile), firstLeg, lastLeg);
  }
  // After any failure the cost tables are emptied, so no later computation reads costs of a failed
  // search.
  if (status != eSUCCESS) {
    std::fill(tileCostBase.begin(), tileCostBase.end(), kNoCostBlock);
    costCount = 0;
    costs.clear();
    otherCosts.clear();
  }
  engineLog(EngineLogModule::Router, "Finally returned by the router, on normal return: %s",
            getRouteStatusName(status));
  return status;
}

bool RouteSolver::reuseBackwardSearch(CRoute& route) {
  // Ids pack the tile above 12 bits of segment index, then one direction bit. Tile 3, segment 5
  // gives 3 << 12 | 5 = 12293, so start id 24587 in direction 1 and 24586 otherwise.
  const int32_t segmentId = startMatch.tileId << 12 | startMatch.segmentIndex;
  const int32_t startId = startMatch.direction == 1 ? segmentId << 1 | 1 : segmentId << 1;
  const int32_t destinationId = destinationMatch.tileId << 12 | destinationMatch.segmentIndex;
  // The destination must be among the stored backward seeds in either direction, and the start
  // must already carry a stored cost below `kUnreachedCost`.
  const bool known = std::any_of(backwardSeeds.begin(), backwardSeeds.end(),
                                 [&](int32_t target) { return target >> 1 == destinationId; });
  if (known && storedCost(costs, static_cast<uint32_t>(startId)) < kUnreachedCost) {
    {
      std::unique_lock<std::shared_mutex> writing(route.lock);
      route.contentFlags |= CRoute::kElementsContent;
    }
    const std::vector<int32_t> targetIds = backwardSeeds;
    // The route is resolved from the start id to all stored seeds; any failure resets the route.
    if (ResolveRoute({startId}, targetIds, route.elements, true, true, false, true, &route,
                     nullptr) == eSUCCESS) {
      return true;
    }
  }
  route.reset(0);
  return false;
}

RouteStatus RouteSolver::orderOnSameSegment(const SRouteSolverInput& leg) {
  // 1: the start lies before the destination along the segment, 2: after it, 3: at it.
  int32_t order = 3;
  // Order is decided by point index, then by offset within the piece: start point 2 and
  // destination point 5 give 1. Equal index and offset, or equal projected positions, mean the
  // same place.
  if (startMatch.pointIndex != destinationMatch.pointIndex)
    order = startMatch.pointIndex < destinationMatch.pointIndex ? 1 : 2;
  else if (startMatch.pieceOffset != destinationMatch.pieceOffset)
    order = startMatch.pieceOffset < destinationMatch.pieceOffset ? 1 : 2;
  if (order == 3 || startMatch.projected == destinationMatch.projected)
    return eSOURCE_AND_DESTINATION_ARE_THE_SAME;

  const auto tileId = static_cast<uint32_t>(startMatch.tileId);
  // The start's tile is loaded if it was never tried; an out-of-range tile, a tile that stayed
  // unloaded or an out-of-range segment is a computation error.
  if (tileId >= tileLoadTried.size())
    return eCOMPUTATION_ERROR;
  if (tileLoadTried[tileId] == 0) {
    if (!tryLoadTile(tileId))
      return eCOMPUTATION_ERROR;
  } else if (!routingTiles->isLoaded(tileId)) {
    return eCOMPUTATION_ERROR;
  }
  const std::vector<RoutingSegment>& segments = routingTiles->tileSegments[tileId];
  if (static_cast<std::size_t>(startMatch.segmentIndex) >= segments.size())
    return eCOMPUTATION_ERROR;
  const uint32_t attribute = segments[startMatch.segmentIndex].roadType();
  // Two-way only when the road type is in the table and bit 2 of its entry is set.
  const bool bothWays =
      attribute < drivingDirections.size() && (drivingDirections[attribute] & 2) != 0;
  if (!bothWays) {
    // Behind the start on a one-way road: round the block and back onto the segment.
    turnBackFlag = order == 2;
    destinationMatch.direction = SDirectionalBriefSegment::kEitherDirection;
  } else if (imposed(leg.startSegment) &&
             leg.startSegment.direction != SDirectionalBriefSegment::kEitherDirection &&
             leg.startSegment.direction != order) {
    destinationMatch.direction = order;
  }
  return eSUCCESS;
}

bool RouteSolver::wideIslandSearch(const SDirectionalBriefSegment& imposedSegment,
                                   const SRouteProfile& profile) const {
  // Wide unless the end is imposed, the profile is a car profile, the segment is present on a
  // loaded tile and its class field is zero: level 0b0011 shifts to 0 (narrow), 0b0100 to 1
  // (wide).
  if (!imposed(imposedSegment) || !isCarProfile(profile.profile))
    return true;
  const auto tileId = static_cast<uint32_t>(imposedSegment.tileId);
  if (!routingTiles->isLoaded(tileId) || static_cast<std::size_t>(imposedSegment.segmentIndex) >=
                                             routingTiles->tileSegments[tileId].size()) {
    return true;
  }
  const RoutingSegment& segment = routingTiles->tileSegments[tileId][imposedSegment.segmentIndex];
  return (segment.level() >> kClassFieldShift) != 0;
}

RouteStatus RouteSolver::remapIsland(RouteStatus islandStatus, SSegmentForRoutingMatching& start,
                                     SSegmentForRoutingMatching& destination, CRoute& route,
                                     bool keepSearchState, bool wide, bool firstLeg, bool lastLeg) {
  // Statuses other than the two island statuses pass through; with the turn-back flag set,
  // remapping is refused.
  if (islandStatus != eSMALL_SOURCE_ISLAND && islandStatus != eSMALL_DESTINATION_ISLAND)
    return islandStatus;
  if (turnBackFlag)
    return eROUTE_CAN_NOT_BE_CALCULATED;
  // `point` aliases the stranded match, so a remap writes the start or destination match in place;
  // its direction is freed while its position is kept.
  SSegmentForRoutingMatching& point = islandStatus == eSMALL_SOURCE_ISLAND ? start : destination;
  const int32_t givenDirection = point.direction;
  point.direction = SDirectionalBriefSegment::kEitherDirection;
  const MercatorPosition given = point.position;

  SegmentsByDistance candidates;
  // Without map access the candidate set stays empty and the island status is returned.
  if (mapAccess != nullptr) {
    mapAccess->getRoadTilesAround(mapSlot, given.x, given.y, candidates,
                                  wide ? kWideIslandLevel : kNarrowIslandLevel, kIslandRadiusMetres,
                                  0, &missingTiles, kRouterComponent, &keepRunning);
  }
  // Drops the candidates the last search explored and those the profile may not use.
  const auto filter = [&] {
    bool removed = false;
    for (auto it = candidates.begin(); it != candidates.end();) {
      const NearSegment& candidate = it->second;
      const auto tileId = static_cast<uint32_t>(candidate.tileReference);
      // Candidates on tile 0, an unloaded tile or an out-of-range segment are kept. Others are
      // dropped when either direction has a stored cost from the last search, or when the profile
      // gives their road type a zero or missing factor; if the profile tables fail, only
      // zero-length segments are kept.
      const bool held = candidate.tileReference > 0 && routingTiles->isLoaded(tileId) &&
                        candidate.segmentIndex >= 0 &&
                        static_cast<std::size_t>(candidate.segmentIndex) <
                            routingTiles->tileSegments[tileId].size();
      bool drop = false;
      if (held) {
        const uint32_t id = RoutingSegmentId::segmentId(tileId, candidate.segmentIndex) << 1;
        const RoutingSegment& segment = routingTiles->tileSegments[tileId][candidate.segmentIndex];
        drop = storedCost(costs, id) < kUnreachedCost || storedCost(costs, id | 1) < kUnreachedCost;
        if (!drop) {
          const uint8_t country = segment.countryByte();
          const int32_t slot = country < profileOfCountry.size() ? profileOfCountry[country] : 0;
          const uint32_t attribute = segment.roadType();
          if (ensureProfileTables(slot) == eSUCCESS)
            drop = attribute >= costFactors[slot].size() || costFactors[slot][attribute] == 0.0f;
          else
            drop = segment.length() != 0;
        }
      }
      if (drop) {
        it = candidates.erase(it);
        removed = true;
      } else {
        ++it;
      }
    }
    return removed;
  };

  RouteStatus status = islandStatus;
  // When the given direction was already free, the first round filters; otherwise the nearest
  // candidate is tried unfiltered once, as the end may only need the other direction.
  bool filterFirst = givenDirection == SDirectionalBriefSegment::kEitherDirection;
  while (status == islandStatus) {
    if (!keepRunning)
      return eCOMPUTATION_CANCELED;
    if (candidates.empty())
      return status;
    // A round that drops nothing fails, since the same nearest candidate would be tried again.
    if (filterFirst && !filter())
      return eROUTE_CAN_NOT_BE_CALCULATED;
    filterFirst = true;
    if (candidates.empty())
      return status;
    const NearSegment& nearest = candidates.begin()->second;
    // The first candidate is taken as the nearest; a failed match on it returns the island status
    // unchanged.
    if (!matchPointOnGivenSegment(given.x, given.y, nearest.tileReference, nearest.segmentIndex,
                                  SDirectionalBriefSegment::kEitherDirection, point)) {
      return islandStatus;
    }
    // The loop repeats while the search returns the same island status; any other status,
    // including the other island, ends it.
    status = searchAndResolve(destination.segmentIndex, destination.tileId, start.segmentIndex,
                              start.tileId, &route, keepSearchState, firstLeg, lastLeg);
  }
  // A cancel during the last search overrides its status.
  return keepRunning ? status : eCOMPUTATION_CANCELED;
}
