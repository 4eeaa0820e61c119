// The search of one route leg: an optional forward run from the start, the backward run that
// labels every reached directional segment with its cost to the destination, and the walk
// down those labels into the route, with what a route adds around the walk.

#include <chrono>
#include <mutex>
#include <shared_mutex>
#include <utility>

#include "shared/vxcc/base/log/EngineLog.h"
#include "shared/vxcc/data/access/MapAccess.h"
#include "shared/vxcc/router/map/CRoutingMap.h"
#include "shared/vxcc/router/map/RoutingNode.h"
#include "shared/vxcc/router/route/CRoute.h"
#include "shared/vxcc/router/solver/RouteSolver.h"
#include "shared/vxcc/router/vocabulary/RouteMode.h"

namespace {

// Attribute record flag: the road's island rules are waived, and non-car searches run
// forward from it too.
constexpr uint16_t kForwardRunFlag = 0x2000;

// Seconds elapsed on the steady clock, used only for the log timings.
double secondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

// Searches one leg in order. It resets the run state, loads the two tiles and checks the segment
// ids, then runs an optional forward pass from the start and a backward pass from the destination.
// If the start got a cost, it walks the costs into elements. When turnBackFlag stays set, a second
// walk closes onto the destination.
RouteStatus RouteSolver::searchAndResolve(int32_t destinationSegment, int32_t destinationTile,
                                          int32_t startSegment, int32_t startTile, CRoute* route,
                                          bool keepSearchState, bool firstLeg, bool lastLeg) {
  const auto started = std::chrono::steady_clock::now();
  // Keeping search state means an unlimited search with no destination segment: destinationId
  // stays -1 below.
  unlimitedSearch = keepSearchState;
  searchDone = false;
  totals = baseTotals;
  progress.store(totals.runningLength, std::memory_order_relaxed);

  RoutingGraphTables& tables = *routingTiles;
  // The computation is reset only for a map with no levels whose tables hold more segments than
  // the exploration limit, and never when the search state is kept.
  if (!keepSearchState && routingMap && routingMap->levelCount() == 0 &&
      tables.totalSegments > static_cast<uint64_t>(explorationLimit)) {
    resetComputation();
  }
  // A negative tile is rejected. A load is tried only for a tile not tried before, and the result
  // is whether the tile is now loaded.
  const auto ensureTile = [&](int32_t tile) {
    if (tile < 0)
      return false;
    const auto id = static_cast<uint32_t>(tile);
    if (id < tileLoadTried.size() && tileLoadTried[id] == 0)
      tryLoadTile(id);
    return tables.isLoaded(id);
  };
  if (!ensureTile(startTile))
    return eINVALID_SOURCE;
  if (!ensureTile(destinationTile))
    return eINVALID_DESTINATION;
  // The tile must already be loaded, since its segment list is indexed. An index outside that list
  // gives -1.
  const auto segmentIdOf = [&](int32_t tile, int32_t segment) -> int32_t {
    if (segment < 0 || static_cast<std::size_t>(segment) >=
                           tables.tileSegments[static_cast<uint32_t>(tile)].size())
      return -1;
    return static_cast<int32_t>(
        RoutingSegmentId::segmentId(static_cast<uint32_t>(tile), static_cast<uint32_t>(segment)));
  };
  const int32_t startId = segmentIdOf(startTile, startSegment);
  const int32_t destinationId =
      keepSearchState ? -1 : segmentIdOf(destinationTile, destinationSegment);
  if (startId < 0)
    return eINVALID_SOURCE;
  if (!keepSearchState && destinationId < 0)
    return eINVALID_DESTINATION;

  // Seeds and both cost tables are emptied so that no cost from an earlier leg leaks into this
  // one.
  backwardSeeds.clear();
  std::fill(tileCostBase.begin(), tileCostBase.end(), kNoCostBlock);
  costCount = 0;
  costs.clear();
  otherCosts.clear();

  const RoutingSegment& start =
      tables.tileSegments[static_cast<uint32_t>(startTile)][static_cast<uint32_t>(startSegment)];
  const uint32_t startAttribute = start.roadType();
  const bool againstAllowed =
      startAttribute < drivingDirections.size() && (drivingDirections[startAttribute] & 2) != 0;
  // The turn-back flag is cleared when the search keeps state, the profile is pedestrian, car
  // rules start on level 1, or the start road allows travel against its direction and the start
  // match is not direction 1. Otherwise it keeps the value it had.
  if (keepSearchState || isPedestrianProfile(input.routeProfile.profile) ||
      (carRules && start.level() == 1) || (againstAllowed && startMatch.direction != 1)) {
    turnBackFlag = false;
  }

  RouteStatus status = eSUCCESS;
  int32_t reached = -1;
  // The forward part runs only for a normal search, never when state is kept or in reach mode.
  if (!keepSearchState && !reachMode) {
    const RoadAttributeTable attributes = mapAccess->getAttributes(mapSlot);
    // Car rules always run forward. Other profiles run forward only when the start's attribute
    // record carries the flag.
    const bool forwardRun = carRules || (attributes.contains(startAttribute) &&
                                         (attributes.flags(startAttribute) & kForwardRunFlag) != 0);
    SearchQueue queue;
    if (forwardRun) {
      seedQueue(queue, startId, startMatch, true, turnBackFlag);
      status = propagateCosts(startId, destinationId, queue, reached, true, false, 3);
      if (status != eSUCCESS) {
        engineLog(EngineLogModule::Router, "route not found (forward failed): Time1: %f",
                  secondsSince(started));
        return status;
      }
    } else if (!carRules) {
      // Only the start's forward costs, which the backward run's turning-back rule reads.
      SSegmentForRoutingMatching bothWays = startMatch;
      // Direction 3 seeds both directions of the start segment.
      bothWays.direction = 3;
      seedQueue(queue, startId, bothWays, true, turnBackFlag);
    }
  }

  // The swap moves whatever the forward part stored in costs into otherCosts, so the backward run
  // works on the other table.
  std::swap(costs, otherCosts);
  {
    SearchQueue queue;
    // The backward run is seeded either from the ways onto the destination's entry node or from
    // the destination match itself.
    if (turnBackFlag)
      seedTurningBack(queue, static_cast<uint32_t>(destinationId) << 1 | 1);
    else
      seedQueue(queue, destinationId, destinationMatch, false, false);
    status =
        propagateCosts(startId, destinationId, queue, reached, false, false, startMatch.direction);
  }
  engineLog(EngineLogModule::Router, "Time after backward: %f", secondsSince(started));
  // Reach mode only needs the backward costs, so it returns before any walk.
  if (status != eSUCCESS || reachMode)
    return status;
  if (!keepSearchState) {
    // The start counts as reached if either direction of its segment got a cost below
    // kUnreachedCost.
    const uint32_t along = static_cast<uint32_t>(startId) << 1 | 1;
    if (storedCost(costs, along) >= kUnreachedCost &&
        storedCost(costs, along ^ 1) >= kUnreachedCost) {
      engineLog(EngineLogModule::Router, "total: Time1: %f", secondsSince(started));
      return eROUTE_CAN_NOT_BE_CALCULATED;
    }
  }

  engineLog(EngineLogModule::Router, "route found: Time1: %f", secondsSince(started));
  std::vector<RouteElement> scratch;
  // Without a route, the walk writes into a scratch vector that is dropped on return.
  std::vector<RouteElement>& elements = route != nullptr ? route->elements : scratch;
  if (route != nullptr) {
    std::unique_lock<std::shared_mutex> write(route->lock);
    route->contentFlags |= CRoute::kElementsContent;
  }
  // The targets are a copy taken before the walk.
  const std::vector<int32_t> targets = backwardSeeds;
  // When the turn-back flag is set, the first walk is not passed as the last leg, because the
  // second walk is the one that closes it.
  status = ResolveRoute({reached}, targets, elements, firstLeg, lastLeg && !turnBackFlag, false,
                        true, route, nullptr);
  if (status == eSUCCESS && turnBackFlag) {
    // The destination lies behind the start on a one-way segment: come round and back onto it.
    const uint32_t closing = static_cast<uint32_t>(destinationId) << 1 | 1;
    // A cost of 0 on the destination's forward direction makes it the target of the second walk.
    // That walk appends to the same elements as no first leg.
    updateCost(closing, 0);
    status = ResolveRoute({reached}, {static_cast<int32_t>(closing)}, elements, false, lastLeg,
                          false, true, route, nullptr);
  }
  engineLog(EngineLogModule::Router, "total: Time1: %f", secondsSince(started));
  return status;
}

// The argument is a directed id. Every other directed segment at the destination's start node is a
// seed if its tile is loaded, its index is in range, its direction may be driven, the manoeuvre
// and turn are not forbidden, and its cost stays below kUnreachedCost. Each seed gets its cost, is
// queued and is recorded in backwardSeeds.
void RouteSolver::seedTurningBack(SearchQueue& queue, uint32_t destinationId) {
  const RoutingGraphTables& tables = *routingTiles;
  const uint32_t tile = RoutingSegmentId::tileOfDirected(destinationId);
  const RoutingSegment& destination =
      tables.tileSegments[tile][RoutingSegmentId::indexOfDirected(destinationId)];
  // The node the destination segment is entered at, and the ways onto it there.
  const uint32_t node = destination.startNode();
  const bool restricted = tables.nodes.mark(node, RoutingNodeMark::kRestriction) != 0;
  for (const uint32_t arriving : tables.nodes.directedIds(node)) {
    const uint32_t tileOfArriving = RoutingSegmentId::tileOfDirected(arriving);
    const uint32_t index = RoutingSegmentId::indexOfDirected(arriving);
    if ((arriving >> 1) == (destinationId >> 1) || !tables.isLoaded(tileOfArriving) ||
        index >= tables.tileSegments[tileOfArriving].size())
      continue;
    const RoutingSegment& segment = tables.tileSegments[tileOfArriving][index];
    const uint32_t attribute = segment.roadType();
    // An even directed id needs bit 2 of its road's driving directions; an odd one is always
    // allowed.
    if ((arriving & 1) == 0 &&
        !(attribute < drivingDirections.size() && (drivingDirections[attribute] & 2) != 0))
      continue;
    // Manoeuvres are checked only at nodes marked as having a restriction.
    if (restricted && manoeuvreForbidden(node, arriving, destinationId))
      continue;
    const int32_t turn = turnCost(arriving, destinationId);
    if (turn == kForbiddenTurn)
      continue;
    // The sum is taken in 64 bits so it cannot overflow before the check; for example 100 + 20 + 5
    // gives 125, which is stored and queued.
    const int64_t cost =
        int64_t{segmentCost(segment, arriving)} + turn + nodePassCost(node, tile, false);
    if (cost >= kUnreachedCost)
      continue;
    updateCost(arriving, static_cast<int32_t>(cost));
    pushQueue(queue, static_cast<int32_t>(cost), static_cast<int32_t>(arriving));
    backwardSeeds.push_back(static_cast<int32_t>(arriving));
  }
}

// Without a route, this only forwards to ResolveRouteImpl. With a route, it also checks
// alternatives, fills crossings for the new items and finishes the route on the last leg.
RouteStatus RouteSolver::ResolveRoute(const std::vector<int32_t>& startIds,
                                      const std::vector<int32_t>& targets,
                                      std::vector<RouteElement>& elements, bool firstLeg,
                                      bool lastLeg, bool forbidNearUTurn, bool keepLastElement,
                                      CRoute* route, const PresetPath* preset) {
  if (route == nullptr) {
    return ResolveRouteImpl(startIds, targets, elements, firstLeg, lastLeg, forbidNearUTurn,
                            keepLastElement, route, preset);
  }
  // Crossings are filled separately only offline and only when the route already holds items.
  const bool separately = !onlineMode && (route->contentFlags & CRoute::kItemsContent) != 0;
  std::size_t firstItem = 0;
  if (separately) {
    std::unique_lock<std::shared_mutex> write(route->lock);
    route->contentFlags |= CRoute::kCrossroadsSeparately;
    // The item count before the walk, so that only the items this walk adds get crossings.
    firstItem = route->items.size();
  }
  RouteStatus status = ResolveRouteImpl(startIds, targets, elements, firstLeg, lastLeg,
                                        forbidNearUTurn, keepLastElement, route, preset);
  if (status == eSUCCESS && lastLeg && route->input.continueWord == 1) {
    copyTotalsToRoute(*route);
    // A copy is taken, because the held routes are cleared just below.
    const std::vector<std::shared_ptr<CRoute>> others = input.heldRoutes;
    status = static_cast<RouteStatus>(route->checkAlternative(others));
  }
  if (route->input.continueWord == 1)
    input.heldRoutes.clear();
  bool itemsAdded = false;
  if (separately) {
    std::shared_lock<std::shared_mutex> read(route->lock);
    itemsAdded = route->items.size() > firstItem;
  }
  // A walk may keep no item at all: a track piece on one segment begins and ends at the
  // same point, and an item without length is dropped. It has no crossing to fill.
  if (status == eSUCCESS && separately && itemsAdded) {
    engineLog(EngineLogModule::Router, "Start fill Crossings Separatelly in ResolveRoute");
    // A last item of -1 fills up to the route's final item.
    status = fillCrossings(route, static_cast<int32_t>(firstItem), -1);
    if (status == eSUCCESS)
      engineLog(EngineLogModule::Router, "End fill Crossings Separatelly in ResolveRoute");
    else
      engineLog(EngineLogModule::Router, "Failed with %s", getRouteStatusName(status));
  }
  // This runs on the last leg even after a failure: the flag is cleared, the reference route is
  // dropped unless the input continues, and offline a summary is built.
  if (lastLeg) {
    std::unique_lock<std::shared_mutex> write(route->lock);
    route->contentFlags &= ~CRoute::kCrossroadsSeparately;
    if (route->input.continueWord != 1)
      route->input.referenceRoute.reset();
    if (!onlineMode && mapAccess != nullptr)
      route->getSummary(*mapAccess);
  }
  return status;
}
