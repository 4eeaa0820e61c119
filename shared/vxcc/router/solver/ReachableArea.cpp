// Reachable areas on the device: the search in bounded mode from one start, a round trip as
// a forward and a backward run, the escape from a small island, the boundary of the area as
// road pieces within and beyond the range, and what every computation leaves behind: the
// memory it may release and the tiles it found missing.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <iterator>
#include <mutex>
#include <shared_mutex>

#include "shared/vxcc/base/log/EngineLog.h"
#include "shared/vxcc/data/access/MapAccess.h"
#include "shared/vxcc/data/downloads/TileDownloadRequests.h"
#include "shared/vxcc/data/formats/PositionCode.h"
#include "shared/vxcc/data/formats/RoadTile.h"
#include "shared/vxcc/router/map/CRoutingMap.h"
#include "shared/vxcc/router/route/CDriveHull.h"
#include "shared/vxcc/router/solver/RouteSolver.h"
#include "shared/vxcc/router/solver/RoutingLocks.h"
#include "shared/vxcc/router/vocabulary/RouteApiCode.h"

namespace {

// The distance, in metres, within which the start of a reachable area must match a road.
constexpr float kStartMatchMetres = 12000.0f;
// The radius around a stranded start within which escapeSmallIsland looks for a road to restart
// from.
constexpr float kIslandEscapeMetres = 1900.0f;
constexpr int32_t kQueryLevel = 5;
// A road tile's download key is tile << 2 | 1, and a missing tile is requested only when neither
// the packages nor the tile cache hold that key.
constexpr uint32_t kRoadKeyKind = 1;
constexpr uint8_t kElevationComponent = 4;
constexpr int kDownloadPriority = 10;
// A share of a piece above this counts as the whole piece.
constexpr double kWholeShare = 0.999;

// Adds a piece that holds at least one point.
void addPiece(std::vector<std::vector<int32_t>>& pieces, const std::vector<int32_t>& points) {
  // Points are x, y pairs, so a size of at least 2 means at least one point.
  if (points.size() >= 2)
    RouteSolver::appendBoundaryPolyline(pieces, points);
}

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point begin) {
  return std::chrono::duration<double>(Clock::now() - begin).count();
}

double pointDistance(int32_t ax, int32_t ay, int32_t bx, int32_t by) {
  return std::hypot(static_cast<double>(bx) - ax, static_cast<double>(by) - ay);
}

// Splits the x, y pairs at `distance` along them: the points before it go to `inner`, the
// cut point to both, the rest to `outer`.
void cutPolyline(const std::vector<int32_t>& points, double distance, std::vector<int32_t>& inner,
                 std::vector<int32_t>& outer) {
  // For example, the points (0,0), (10,0), (20,0) with distance 15 give inner (0,0), (10,0),
  // (15,0) and outer (15,0), (20,0). When the distance is beyond the whole length, outer stays
  // empty.
  const std::size_t count = points.size() / 2;
  if (count == 0)
    return;
  double walked = 0.0;
  // A distance of zero or below, or NaN, sends every point to outer.
  bool cut = !(distance > 0.0);
  (cut ? outer : inner).insert((cut ? outer : inner).end(), points.begin(), points.begin() + 2);
  for (std::size_t i = 1; i < count; ++i) {
    const int32_t x0 = points[2 * i - 2];
    const int32_t y0 = points[2 * i - 1];
    const int32_t x1 = points[2 * i];
    const int32_t y1 = points[2 * i + 1];
    const double step = pointDistance(x0, y0, x1, y1);
    // Steps of zero length never cut, so repeated points cannot divide by zero.
    if (!cut && step > 0.0 && walked + step >= distance) {
      const double share = (distance - walked) / step;
      const int32_t cx = static_cast<int32_t>(std::lround(x0 + share * (x1 - x0)));
      const int32_t cy = static_cast<int32_t>(std::lround(y0 + share * (y1 - y0)));
      inner.insert(inner.end(), {cx, cy});
      outer.insert(outer.end(), {cx, cy});
      cut = true;
    }
    walked += step;
    (cut ? outer : inner).insert((cut ? outer : inner).end(), {x1, y1});
  }
}

// The segment id (tile << 12 | index) of a match.
int32_t segmentIdOf(const SSegmentForRoutingMatching& match) {
  // A match with a negative tile or index casts to a large unsigned value, so callers check the
  // match before using this.
  return static_cast<int32_t>(RoutingSegmentId::segmentId(
      static_cast<uint32_t>(match.tileId), static_cast<uint32_t>(match.segmentIndex)));
}

// The reached share g of a piece of cost `cost` within `limit`: 1 within, less beyond.
double reachedShare(int64_t cost, int32_t limit) {
  // For example, cost 150 with limit 100 gives 1 − 50/150 ≈ 0.667 of the piece reached.
  if (cost <= limit)
    return 1.0;
  return 1.0 - static_cast<double>(cost - limit) / static_cast<double>(cost);
}

}  // namespace

RouteStatus RouteSolver::DriveHullOnboard(const SRouteSolverInput& request,
                                          const std::shared_ptr<CDriveHull>& result) {
  // Status and API code go into the result only when it exists. Missing tiles are requested and
  // memory is released after every computation, even a failed one.
  std::lock_guard<std::mutex> onboard(*gAntiMultiThreadingMutexPtr);
  const RouteStatus status = computeDriveHull(request, result.get());
  lastStatus = status;
  if (result) {
    result->status = status;
    result->apiCode = resultClassToApiCode(routeStatusToResultClass(status));
  }
  requestMissingTiles(status, result.get());
  return status;
}

RouteStatus RouteSolver::computeDriveHull(const SRouteSolverInput& request, CDriveHull* result) {
  if (!request.reachRequest || result == nullptr)
    return eINVALID_PARAMS;
  // The lock is deferred and taken only for live traffic that is not ignored; it is then held for
  // the whole computation.
  std::shared_lock<std::shared_mutex> trafficReading(*routingMapLock, std::defer_lock);
  if (!ignoreLiveTraffic &&
      (request.routeProfile.useLiveTraffic || request.routeProfile.useLiveTrafficETA)) {
    trafficReading.lock();
  }
  penaltiesApplied = false;
  // The request is copied so that avoiding toll roads and highways is switched off for the area
  // without changing the caller's request.
  SRouteSolverInput area = request;
  area.routeProfile.avoidTollRoads = false;
  area.routeProfile.avoidHighways = false;
  costScaleFactor = costScaleForMap(area.routeProfile);
  RouteStatus status = SetRouteMode(area, result, false);
  if (status != eSUCCESS) {
    result->status = status;
    result->apiCode = resultClassToApiCode(routeStatusToResultClass(status));
    return status;
  }
  // Turn costs are switched off for the reachable area.
  turnCostsOn = false;
  turnCostsCharged = false;
  onlyTurningBackCharged = false;
  bicycleTurnCosts = false;
  reachMode = true;
  innerBoundary.clear();
  outerBoundary.clear();
  status = propagateDriveHull();
  if (status == eSUCCESS)
    status = result->build(&innerBoundary, &outerBoundary);
  // Swapping with empty vectors gives back their memory, which clear alone would keep.
  std::vector<std::vector<int32_t>>().swap(innerBoundary);
  std::vector<std::vector<int32_t>>().swap(outerBoundary);
  innerBoundarySet.clear();
  outerBoundarySet.clear();
  return status;
}

RouteStatus RouteSolver::propagateDriveHull() {
  queriedCells.clear();
  std::fill(tileCostBase.begin(), tileCostBase.end(), kNoCostBlock);
  costCount = 0;
  costs.clear();
  otherCosts.clear();
  // Segments left loaded beyond the exploration limit are released before the start is matched.
  if (!unlimitedSearch && routingMap->levelCount() == 0 &&
      routingTiles->totalSegments > static_cast<uint64_t>(explorationLimit)) {
    resetComputation();
  }

  const int32_t x = input.startMercator[0];
  const int32_t y = input.startMercator[1];
  const SDirectionalBriefSegment& imposed = input.startSegment;
  // A start segment given with the request is used as it stands; it must take the point, or the
  // source is invalid.
  if (imposed.tileId >= 0 && imposed.segmentIndex >= 0) {
    startMatch.reset();
    if (!matchPointOnGivenSegment(x, y, imposed.tileId, imposed.segmentIndex, imposed.direction,
                                  startMatch)) {
      return eINVALID_SOURCE;
    }
  } else if (!matchPosition(x, y, input.startHeading, kStartMatchMetres, input.routeProfile,
                            startMatch, kQueryLevel)) {
    // A match that failed because the work was cancelled is reported as cancelled, not as an
    // invalid source.
    return keepRunning ? eINVALID_SOURCE : eCOMPUTATION_CANCELED;
  }

  const auto tile = static_cast<uint32_t>(startMatch.tileId);
  if (tile >= tileLoadTried.size())
    return eINVALID_SOURCE;
  // A tile never tried before is loaded once here. A tile tried earlier that is still not loaded
  // is added to missingTiles.
  if (tileLoadTried[tile] == 0)
    tryLoadTile(tile);
  if (!routingTiles->isLoaded(tile)) {
    missingTiles.insert(tile);
    return eINVALID_SOURCE;
  }
  if (static_cast<std::size_t>(startMatch.segmentIndex) >= routingTiles->tileSegments[tile].size())
    return eINVALID_SOURCE;
  // destinationMatch keeps the first start match, so runDriveHullPropagation can go back to it
  // after an island escape has moved startMatch.
  destinationMatch = startMatch;

  // Each run starts where the start match stands: a round trip's way back starts from the
  // road its way there escaped to.
  bool forward = true;
  // In a round trip, the forward run collects no boundary. Its costs are swapped into otherCosts,
  // where boundaryFraction and buildBoundaryGeometry read the way there, and the backward run
  // collects the boundary.
  if (input.roundTrip) {
    collectBoundary = false;
    const RouteStatus there = runDriveHullPropagation(segmentIdOf(startMatch), true);
    if (there != eSUCCESS)
      return there;
    std::swap(costs, otherCosts);
    forward = false;
  }
  collectBoundary = true;
  const RouteStatus status = runDriveHullPropagation(segmentIdOf(startMatch), forward);
  if (status != eSUCCESS)
    return status;
  // The geometry of the pieces is built only when the boundary is kept as sets of segment ids.
  if (boundaryAsSet)
    buildBoundaryGeometry();
  return eSUCCESS;
}

RouteStatus RouteSolver::boundedRun(int32_t segmentId, bool forward) {
  SearchQueue queue;
  // Start and target are the same segment id; the search is seeded from the start match in the
  // given direction.
  seedQueue(queue, segmentId, startMatch, forward, false);
  int32_t reached = -1;
  return propagateCosts(segmentId, segmentId, queue, reached, forward, false, 3);
}

// The start of each new run empties the boundary, so pieces of an abandoned run are not drawn.
void RouteSolver::clearBoundary() {
  innerBoundary.clear();
  outerBoundary.clear();
  innerBoundarySet.clear();
  outerBoundarySet.clear();
}

RouteStatus RouteSolver::runDriveHullPropagation(int32_t segmentId, bool forward) {
  const Clock::time_point begin = Clock::now();
  RouteStatus status = boundedRun(segmentId, forward);
  engineLog(EngineLogModule::Router, "Time after backward: %f", secondsSince(begin));
  // When the start lies on a small island, the run is tried again from a nearby road first. When
  // no escape works, the first start is used again.
  if (status == eSMALL_SOURCE_ISLAND) {
    status = escapeSmallIsland(forward, startMatch);
    if (status == eSMALL_SOURCE_ISLAND) {
      // The start's own small network is the answer. The runs before labelled it, so the
      // costs of this direction start afresh, or the repeated run would expand nothing.
      clearBoundary();
      // startMatch goes back to the first match, because escape attempts may have moved it.
      startMatch = destinationMatch;
      std::fill(costs.begin(), costs.end(), kUnreachedCost);
      status = boundedRun(segmentIdOf(startMatch), forward);
      if (status == eSMALL_SOURCE_ISLAND)
        status = eSUCCESS;
    }
  }
  engineLog(EngineLogModule::Router, "Total time after DH %s propagation: %f",
            forward ? "forward" : "backward", secondsSince(begin));
  return status;
}

// Candidates are gathered once, around the projection that match holds on entry. When this is
// called from runDriveHullPropagation, match is startMatch itself, which each pass below
// overwrites.
RouteStatus RouteSolver::escapeSmallIsland(bool forward, const SSegmentForRoutingMatching& match) {
  SegmentsByDistance candidates;
  if (mapAccess == nullptr ||
      !mapAccess->getRoadTilesAround(mapSlot, match.projected.x, match.projected.y, candidates,
                                     kQueryLevel, kIslandEscapeMetres, 0, &missingTiles,
                                     kRouterComponent, &keepRunning)) {
    return keepRunning ? eSMALL_SOURCE_ISLAND : eCOMPUTATION_CANCELED;
  }
  const RoutingGraphTables& tables = *routingTiles;
  // A candidate no run can start from, or that a run reached already.
  const auto spent = [&](const NearSegment& candidate) {
    const auto tile = static_cast<uint32_t>(candidate.tileReference);
    if (candidate.tileReference <= 0 || tile >= tileLoadTried.size())
      return true;
    if (tileLoadTried[tile] == 0)
      tryLoadTile(tile);
    if (!tables.isLoaded(tile) || candidate.segmentIndex < 0 ||
        static_cast<std::size_t>(candidate.segmentIndex) >= tables.tileSegments[tile].size()) {
      return true;
    }
    const RoutingSegment& segment = tables.tileSegments[tile][candidate.segmentIndex];
    const uint32_t id =
        RoutingSegmentId::segmentId(tile, static_cast<uint32_t>(candidate.segmentIndex)) << 1;
    // A segment already reached in either direction belongs to the island that was just searched,
    // so it is spent.
    if (storedCost(costs, id) != kUnreachedCost || storedCost(costs, id | 1) != kUnreachedCost)
      return true;
    const uint8_t country = segment.countryByte();
    const int32_t slot = country < profileOfCountry.size() ? profileOfCountry[country] : 0;
    if (ensureProfileTables(slot) != eSUCCESS)
      return segment.length() != 0;
    const std::vector<float>& factors = costFactors[static_cast<std::size_t>(slot)];
    return segment.roadType() >= factors.size() || factors[segment.roadType()] == 0.0f;
  };
  // Each pass drops spent candidates and restarts from the nearest one left. A run that still
  // finds an island has reached that candidate, so the next pass drops it.
  for (;;) {
    if (!keepRunning)
      return eCOMPUTATION_CANCELED;
    const std::size_t before = candidates.size();
    std::erase_if(candidates, [&](const auto& entry) { return spent(entry.second); });
    if (candidates.empty())
      return eSMALL_SOURCE_ISLAND;
    // A pass that drops nothing, the first pass included, ends the search as a failure instead of
    // repeating the same run.
    if (candidates.size() == before)
      return eROUTE_CAN_NOT_BE_CALCULATED;
    const NearSegment nearest = candidates.begin()->second;
    if (!matchPointOnGivenSegment(match.position.x, match.position.y, nearest.tileReference,
                                  nearest.segmentIndex, SDirectionalBriefSegment::kEitherDirection,
                                  startMatch)) {
      return eSMALL_SOURCE_ISLAND;
    }
    clearBoundary();
    const RouteStatus status = boundedRun(segmentIdOf(startMatch), forward);
    if (status != eSMALL_SOURCE_ISLAND)
      return keepRunning ? status : eCOMPUTATION_CANCELED;
  }
}

// Gives the reached share of one direction of a segment, from 0 to 1. For example, without a round
// trip, a reaching cost of 130, a limit of 100 and a piece cost of 60 give 1 − 30/60 = 0.5; a
// reaching cost of 80 gives 1.
double RouteSolver::boundaryFraction(uint32_t directedId) {
  const RoutingGraphTables& tables = *routingTiles;
  const uint32_t tile = RoutingSegmentId::tileOfDirected(directedId);
  const uint32_t index = RoutingSegmentId::indexOfDirected(directedId);
  if (!tables.isLoaded(tile) || index >= tables.tileSegments[tile].size())
    return 0.0;
  const RoutingSegment& segment = tables.tileSegments[tile][index];
  // Without a round trip the cost at the segment is that of leaving it; a round trip goes
  // in along this direction, turns and comes back along the other one.
  int64_t returning = 0;
  int64_t reaching = storedCost(costs, directedId);
  int64_t pieceCost = segmentCost(segment, directedId);
  // In a round trip, the way in comes from the forward run's otherCosts and the way back from the
  // backward run's costs on the opposite direction. The piece counts both directions, since it is
  // driven there and back.
  if (input.roundTrip) {
    reaching = storedCost(otherCosts, directedId);
    returning = storedCost(costs, directedId ^ 1);
    if (reaching == kUnreachedCost || returning == kUnreachedCost)
      return 0.0;
    const uint32_t far = (directedId & 1) != 0 ? segment.endNode() : segment.startNode();
    // A turn forbidden at the far node blocks turning back on this segment, so no part of it
    // counts as reached.
    if (tables.nodes.mark(far, RoutingNodeMark::kRestriction) != 0 &&
        turnForbidden(far, tile, directedId, directedId ^ 1)) {
      return 0.0;
    }
    pieceCost += segmentCost(segment, directedId ^ 1);
  } else if (reaching == kUnreachedCost) {
    return 0.0;
  }
  if (costLimit >= returning + reaching)
    return 1.0;
  const int64_t beyond = returning + reaching - costLimit;
  // A share below zero is clamped to zero.
  return std::max(0.0, 1.0 - static_cast<double>(beyond) / static_cast<double>(pieceCost));
}

// Draws the start segment from the start match outward, then every boundary segment. Reached parts
// go to innerBoundary and parts beyond go to outerBoundary.
void RouteSolver::buildBoundaryGeometry() {
  const RoutingGraphTables& tables = *routingTiles;
  const auto startTile = static_cast<uint32_t>(startMatch.tileId);
  const auto startIndex = static_cast<uint32_t>(startMatch.segmentIndex);
  const uint32_t startId = RoutingSegmentId::segmentId(startTile, startIndex) << 1;
  const RoutingSegment& start = tables.tileSegments[startTile][startIndex];
  const uint32_t startAttribute = start.roadType();
  const bool startTwoWay =
      startAttribute < drivingDirections.size() && (drivingDirections[startAttribute] & 2) != 0;
  const std::shared_ptr<RoadTile> startRoad = getRoadTile(startMatch.tileId);
  std::vector<int32_t> inner;
  std::vector<int32_t> outer;
  for (const uint32_t bit : {1u, 0u}) {
    const uint32_t id = startId | bit;
    // Both directed ids of the start are removed from the sets, so the start segment is drawn only
    // here, from the start match.
    innerBoundarySet.erase(static_cast<int32_t>(id));
    outerBoundarySet.erase(static_cast<int32_t>(id));
    const int32_t h = storedCost(costs, id);
    double g = 0.0;
    if (h != kUnreachedCost) {
      if (!input.roundTrip) {
        g = reachedShare(h, costLimit);
      } else if (const int32_t back = storedCost(otherCosts, id ^ 1); back == kUnreachedCost) {
        const int32_t best = bestTargetCost[bit];
        g = best != kUnreachedCost && int64_t{h} + best <= costLimit ? 1.0 : 0.0;
      } else {
        const uint32_t far = bit != 0 ? start.endNode() : start.startNode();
        const bool noTurningBack = tables.nodes.mark(far, RoutingNodeMark::kRestriction) != 0 &&
                                   turnForbidden(far, startTile, id, id ^ 1);
        if (!noTurningBack)
          g = reachedShare(int64_t{h} + segmentCost(start, id ^ 1) - back, costLimit);
      }
    }
    // Unreached directions are skipped. In a round trip, a one-way start segment draws nothing.
    if (!(g > 0.0) || (input.roundTrip && !startTwoWay))
      continue;
    std::vector<int32_t> piece;
    appendSegmentGeometry(nullptr, piece, startRoad.get(), startIndex, bit != 0, kFromStartMatch);
    if (g > kWholeShare) {
      addPiece(innerBoundary, piece);
      continue;
    }
    inner.clear();
    outer.clear();
    // The cut is h × g, scaled from cost to length. For example, h 150, g 0.667, length 300 and
    // cost 150 give a cut about 200 along the piece.
    const double cut = h * g * start.length() / segmentCost(start, id);
    cutPolyline(piece, cut, inner, outer);
    addPiece(innerBoundary, inner);
    addPiece(outerBoundary, outer);
  }

  // The sets hold directed ids, and shifting right by 1 merges both directions, so each segment is
  // drawn once.
  std::set<uint32_t> segments;
  for (const int32_t id : innerBoundarySet)
    segments.insert(static_cast<uint32_t>(id) >> 1);
  for (const int32_t id : outerBoundarySet)
    segments.insert(static_cast<uint32_t>(id) >> 1);
  for (const uint32_t segmentId : segments) {
    const uint32_t tile = segmentId >> 12;
    const uint32_t index = segmentId & 0xFFF;
    if (!tables.isLoaded(tile) || index >= tables.tileSegments[tile].size())
      continue;
    const std::shared_ptr<RoadTile> road = getRoadTile(static_cast<int32_t>(tile));
    if (!road)
      continue;
    // The share of each direction reached from its entry node.
    const double shares[2] = {boundaryFraction(segmentId << 1),
                              boundaryFraction(segmentId << 1 | 1)};
    // A segment is wholly inside when either direction is fully reached, or when the two shares
    // together cover it, as 0.6 + 0.5 does.
    const bool inside = shares[0] >= 1.0 || shares[1] >= 1.0;
    const bool partial[2] = {shares[0] > 0.0, shares[1] > 0.0};
    inner.clear();
    outer.clear();
    if (inside || shares[0] + shares[1] > kWholeShare) {
      appendTilePoints(inner, road.get(), index, true, true);
      addPiece(innerBoundary, inner);
      continue;
    }
    // Neither direction reached: the whole segment lies beyond the area.
    if (!partial[0] && !partial[1]) {
      appendTilePoints(outer, road.get(), index, true, true);
      addPiece(outerBoundary, outer);
      continue;
    }
    // When only one direction is partly reached, its outer part is beyond the area. When both are,
    // the first point of each outer part, its cut point, is kept, so the stretch between the cuts
    // can be joined.
    std::vector<int32_t> cutPoints;
    for (const uint32_t bit : {1u, 0u}) {
      if (!partial[bit])
        continue;
      inner.clear();
      outer.clear();
      cutSegmentGeometry(inner, outer, road.get(), segmentId << 1 | bit, 1,
                         static_cast<float>(shares[bit]));
      addPiece(innerBoundary, inner);
      if (!partial[bit ^ 1]) {
        addPiece(outerBoundary, outer);
      } else if (outer.size() >= 2) {
        cutPoints.insert(cutPoints.end(), outer.begin(), outer.begin() + 2);
      }
    }
    // Reached from both ends: what lies beyond is the stretch between the two cuts.
    if (!cutPoints.empty())
      addPiece(outerBoundary, cutPoints);
  }
}

// In limited mode, this releases the computation and the tile cache after a failure on a large or
// memory-starved search, always for router kind 3, and for kind 2 once more than half the limit is
// loaded. For example, with a limit of 1000 and kind 2, 600 loaded segments cause a release.
void RouteSolver::requestMissingTiles(RouteStatus status, CRouterOutput* output) {
  const uint64_t loaded = routingTiles->totalSegments;
  if (!unlimitedSearch && routingMap->levelCount() == 0) {
    const bool failedLarge =
        status != eSUCCESS &&
        (loaded > static_cast<uint64_t>(explorationLimit) || status == eNOT_ENOUGH_MEMORY);
    const bool kindReleases =
        routerKind == 3 ||
        (routerKind == 2 && loaded > static_cast<uint64_t>(explorationLimit / 2));
    if (failedLarge || kindReleases) {
      resetComputation();
      tileCache.lastTile.reset();
      tileCache.lastTileId = -1;
      tileCache.tiles.clear();
    }
  }
  // The statistics are zeroed after each computation.
  statistics.fill(0);
  if (mapAccess == nullptr)
    return;
  for (const int32_t tile : missingElevationTiles) {
    mapAccess->elevationManager().requestTile(static_cast<uint32_t>(tile), kElevationComponent,
                                              kDownloadPriority);
  }
  const uint32_t version = mapAccess->slotVersion(mapSlot);
  for (const uint32_t tile : missingTiles) {
    const uint32_t key = tile << 2 | kRoadKeyKind;
    if (!mapAccess->packageManager().hasTile(version, key) &&
        !mapAccess->tileCache().hasTile(version, key)) {
      downloadTile(mapAccess->tileDownloader(), version, key, 0, kRouterComponent,
                   kDownloadPriority);
    }
  }
  // The output gets a copy of the missing elevation and road tiles; the road tile ids are cast to
  // signed.
  if (output != nullptr) {
    output->missingElevationTiles = missingElevationTiles;
    output->missingTiles.clear();
    for (const uint32_t tile : missingTiles)
      output->missingTiles.insert(static_cast<int32_t>(tile));
  }
}
