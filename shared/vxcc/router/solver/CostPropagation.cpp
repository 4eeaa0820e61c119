// The search at the heart of the on-board router: directional segments labelled with integer
// costs from a heap, under the level rules, one-way roads, turn restrictions, turn and node
// costs, and in bounded mode the reachable area's limits.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <span>

#include "shared/vxcc/base/log/EngineLog.h"
#include "shared/vxcc/base/projection/MercatorScale.h"
#include "shared/vxcc/data/access/MapAccess.h"
#include "shared/vxcc/data/formats/PositionCode.h"
#include "shared/vxcc/router/config/MapSpecificConfig.h"
#include "shared/vxcc/router/map/CRoutingMap.h"
#include "shared/vxcc/router/map/RestrictionKind.h"
#include "shared/vxcc/router/solver/RouteSolver.h"
#include "shared/vxcc/router/vocabulary/RouteCostConstants.h"

namespace {

// Levels run from 1 to 4; the per-level arrays in propagateCosts have five entries so a level
// indexes them directly.
constexpr int32_t kLowestLevel = 4;
// Cap on pops for any search that is not unlimited; the test runs before the count grows, so one
// pop more than this is possible.
constexpr int64_t kMaxPops = 4000000;
// Pops after the first target before the run gives up looking for a cheaper one.
constexpr int32_t kPopsAfterTarget = 100;
// Fewer pops than this make a run that missed its target an island.
constexpr int64_t kIslandPops = 300;
// The straight distance from origin to target, in map units, is clamped to this before the level
// bounds use it.
constexpr int32_t kMaxStraightDistance = 100000;
// Cells for on-demand tile loading are 2048 map units on a side.
constexpr int32_t kCellShift = 11;
// Attribute flag on the road type of the start or target segment; it changes how a missed target
// is classified and lets a forward run continue past a closed start level when both ends carry it.
constexpr uint16_t kIslandRulesWaivedFlag = 0x2000;
constexpr uint8_t kVehicleBits = 0x38;
// A restricted node's cost counts ten times in a reachable area.
constexpr int32_t kBoundedNodeCostScale = 10;
// Summed costs stay below the unreached mark; a sum that would reach it is not stored.
constexpr int64_t kMaxSummedCost = RouteSolver::kUnreachedCost;
// OSM types a reachable area never enters, and the only ones an unlimited search enters.
constexpr int16_t kBoundedSkippedTypes[] = {1, 2, 5, 6, 7, 20, 310, 391};
// An unlimited search enters only these types; a road type missing from the attribute table counts
// as type 0 and is skipped.
constexpr int16_t kUnlimitedTypes[] = {5,  8,  9,  10, 13, 14, 15, 17, 18, 19,
                                       21, 22, 24, 25, 26, 310, 378, 379, 391};
// Compared with the request's profile number: 2 gets the extra pedestrian heuristic band, 0 the
// main-road neighbour limit.
constexpr int32_t kPedestrianProfile = 2;
constexpr int32_t kCarFastestProfile = 0;

template <std::size_t N>
bool isOneOf(int16_t type, const int16_t (&types)[N]) {
  return std::find(std::begin(types), std::end(types), type) != std::end(types);
}

// The node key without its two low bits holds x and y bit-interleaved; BitDeinterleaveTables
// splits them apart.
MercatorPosition nodePosition(const RoutingGraphTables& tables, uint32_t node) {
  MercatorPosition position;
  BitDeinterleaveTables::deinterleave(tables.nodes.key(node) >> 2, position.x, position.y);
  return position;
}

// Computed in double, so large coordinate differences do not overflow.
double distanceBetween(MercatorPosition a, MercatorPosition b) {
  return std::hypot(static_cast<double>(a.x) - b.x, static_cast<double>(a.y) - b.y);
}

// The node a directional segment is entered at and the one it is left at.
uint32_t entryNode(const RoutingSegment& segment, uint32_t directedId) {
  // An odd id runs from the start node to the end node, an even id the other way.
  return (directedId & 1) != 0 ? segment.startNode() : segment.endNode();
}
uint32_t exitNode(const RoutingSegment& segment, uint32_t directedId) {
  return (directedId & 1) != 0 ? segment.endNode() : segment.startNode();
}

// Heap keys saturate: NaN and anything at or above INT32_MAX become INT32_MAX.
int32_t keyOf(double value) {
  if (!(value < static_cast<double>(INT32_MAX)))
    return INT32_MAX;
  return static_cast<int32_t>(value);
}

}  // namespace

// Binary min-heap on the key: the new entry rises while its parent's key is larger; equal keys
// stop it, so ties have no set order.
void RouteSolver::pushQueue(SearchQueue& queue, int32_t key, int32_t directedId) {
  queue.emplace_back(key, directedId);
  std::size_t i = queue.size() - 1;
  while (i > 0) {
    const std::size_t parent = (i - 1) / 2;
    if (queue[parent].first <= queue[i].first)
      break;
    std::swap(queue[parent], queue[i]);
    i = parent;
  }
}

// Precondition: the queue is not empty. The last entry takes the root and sinks towards the
// smaller child; the old root is returned. propagateCosts reads the front before calling this and
// ignores the result.
std::pair<int32_t, int32_t> RouteSolver::popQueue(SearchQueue& queue) {
  const std::pair<int32_t, int32_t> top = queue.front();
  queue.front() = queue.back();
  queue.pop_back();
  std::size_t i = 0;
  const std::size_t size = queue.size();
  for (;;) {
    const std::size_t left = 2 * i + 1;
    if (left >= size)
      break;
    std::size_t smaller = left;
    if (left + 1 < size && queue[left + 1].first < queue[left].first)
      smaller = left + 1;
    if (queue[i].first <= queue[smaller].first)
      break;
    std::swap(queue[i], queue[smaller]);
    i = smaller;
  }
  return top;
}

// Each tile owns a block of costs; the low 13 bits of a directed id, 4096 segment indices times
// two directions, select the slot. A tile without a block, or a slot past the table, reads as
// unreached.
int32_t RouteSolver::storedCost(const std::vector<int32_t>& table, uint32_t directedId) const {
  const uint32_t tile = RoutingSegmentId::tileOfDirected(directedId);
  if (tile >= tileCostBase.size() || tileCostBase[tile] == kNoCostBlock)
    return kUnreachedCost;
  const std::size_t slot = static_cast<std::size_t>(tileCostBase[tile]) + (directedId & 0x1FFF);
  return slot < table.size() ? table[slot] : kUnreachedCost;
}

// Scans one tile's restriction records for the via node. The records count as masked when the
// first one carries any vehicle bit; unmasked records are ignored entirely when
// unmaskedRestrictions is off, as for pedestrians, and masked records without this vehicle's bit
// are skipped.
bool RouteSolver::turnForbidden(uint32_t node, uint32_t tileId, uint32_t firstId,
                                uint32_t nextId) const {
  const RoutingGraphTables& tables = *routingTiles;
  if (tileId >= tables.restrictions.size())
    return false;
  const std::vector<RoadPointRecord>& records = tables.restrictions[tileId];
  const bool masked = !records.empty() && (records.front().bytes[0] & kVehicleBits) != 0;
  if (!masked && !unmaskedRestrictions)
    return false;
  const RoutingSegment& first = tables.tileSegments[RoutingSegmentId::tileOfDirected(firstId)]
                                                   [RoutingSegmentId::indexOfDirected(firstId)];
  const RoutingSegment& next = tables.tileSegments[RoutingSegmentId::tileOfDirected(nextId)]
                                                  [RoutingSegmentId::indexOfDirected(nextId)];
  const uint64_t via = tables.nodes.key(node);
  const uint64_t from = tables.nodes.key(entryNode(first, firstId));
  const uint64_t to = tables.nodes.key(exitNode(next, nextId));
  bool forbidden = false;
  for (const RoadPointRecord& record : records) {
    if (record.codes[0] != via)
      continue;
    if (masked && (record.bytes[0] & vehicleMask) == 0)
      continue;
    const bool sameFrom = record.codes[1] == from;
    const bool sameTo = record.codes[2] == to;
    // Exact matches end the scan at once, so record order decides: a prohibited record before a
    // matching mandatory one forbids the turn, after it the turn is allowed. A mandatory record
    // with the same entry but another exit only marks the turn forbidden, which a later exact
    // mandatory match still overrides. A barrier forbids every manoeuvre except one ending at the
    // node the first segment was entered from.
    switch (restrictionKindOf(record)) {
      case RestrictionKind::kMandatoryTurn:
        if (sameFrom && sameTo)
          return false;
        if (sameFrom)
          forbidden = true;
        break;
      case RestrictionKind::kProhibitedTurn:
        if (sameFrom && sameTo)
          return true;
        break;
      case RestrictionKind::kBarrier:
        if (to != from)
          return true;
        break;
      case RestrictionKind::kNodeCost:
        break;
    }
  }
  return forbidden;
}

// Checks the records of the next segment's tile and, for a turn across tiles, also those of the
// first segment's tile.
bool RouteSolver::manoeuvreForbidden(uint32_t node, uint32_t firstId, uint32_t nextId) const {
  const uint32_t firstTile = RoutingSegmentId::tileOfDirected(firstId);
  const uint32_t nextTile = RoutingSegmentId::tileOfDirected(nextId);
  return turnForbidden(node, nextTile, firstId, nextId) ||
         (firstTile != nextTile && turnForbidden(node, firstTile, firstId, nextId));
}

// Returns -1 when the node has no bicycle barrier mark or its tile has no barrier list, the
// record's class byte when one matches, and 0 for a marked node without a record.
int32_t RouteSolver::barrierClassAt(uint32_t node, uint32_t tileId) const {
  const RoutingGraphTables& tables = *routingTiles;
  if (tables.nodes.mark(node, RoutingNodeMark::kBicycleBarrier) == 0 ||
      tileId >= tables.bicycleBarriers.size())
    return -1;
  const uint64_t key = tables.nodes.key(node);
  for (const RoadPointRecord& record : tables.bicycleBarriers[tileId]) {
    if (record.codes[0] == key)
      return record.bytes[1];
  }
  return 0;
}

bool RouteSolver::hasNodeCostRecord(uint32_t node, uint32_t tileId) const {
  const RoutingGraphTables& tables = *routingTiles;
  if (tables.nodes.mark(node, RoutingNodeMark::kNodeCost) == 0 ||
      tileId >= tables.restrictions.size())
    return false;
  const uint64_t key = tables.nodes.key(node);
  const auto& records = tables.restrictions[tileId];
  return std::any_of(records.begin(), records.end(), [&](const RoadPointRecord& record) {
    return record.codes[0] == key && restrictionKindOf(record) == RestrictionKind::kNodeCost;
  });
}

// Sums the bicycle barrier class cost, where class -1 and classes past the table add nothing and
// class 0 uses the first entry, and for car fastest the restricted node cost, ten times over in
// bounded mode: a restricted cost of 30 adds 300 there. Distance and energy reach limits switch
// all of it off.
int64_t RouteSolver::nodePassCost(uint32_t node, uint32_t tileId, bool bounded) const {
  if (!useNodeCosts)
    return 0;
  int64_t nodeCost = 0;
  if (nodeClasses) {
    const int32_t barrierClass = barrierClassAt(node, tileId);
    if (barrierClass >= 0 && static_cast<std::size_t>(barrierClass) < nodeClassCosts.size())
      nodeCost = nodeClassCosts[static_cast<std::size_t>(barrierClass)];
  }
  if (nodeCostFlag && hasNodeCostRecord(node, tileId)) {
    const int32_t cost = routeCostConstants().restrictedNodeCost;
    nodeCost += bounded ? cost * kBoundedNodeCostScale : cost;
  }
  return nodeCost;
}

void RouteSolver::seedQueue(SearchQueue& queue, int32_t segmentId,
                            const SSegmentForRoutingMatching& match, bool forward,
                            bool nodeExpansion) {
  // The plain segment id keeps the tile above bit 12 and the index in the low 12 bits; its
  // directed id adds the direction as bit 0.
  const uint32_t tile = static_cast<uint32_t>(segmentId) >> 12;
  const uint32_t index = static_cast<uint32_t>(segmentId) & 0xFFF;
  const RoutingGraphTables& tables = *routingTiles;
  if (!tables.isLoaded(tile) || index >= tables.tileSegments[tile].size())
    return;
  const RoutingSegment& segment = tables.tileSegments[tile][index];
  int32_t directions = match.direction;
  const uint32_t attribute = segment.roadType();
  // On a one-way segment a direction code of 2 becomes 3, and bit 0 is still skipped below, so
  // only the along direction is seeded.
  const bool againstAllowed =
      attribute < drivingDirections.size() && (drivingDirections[attribute] & 2) != 0;
  // A match against a one-way segment still starts or ends on it, along it.
  if (!againstAllowed && directions == 2)
    directions = 3;
  const double fraction = std::clamp(static_cast<double>(match.fraction), 0.0, 1.0);
  for (const uint32_t bit : {1u, 0u}) {
    // Direction code 1 travels along the stored direction (bit 1), code 2 against it.
    if ((directions & (bit != 0 ? 1 : 2)) == 0 || (bit == 0 && !againstAllowed))
      continue;
    const uint32_t id = static_cast<uint32_t>(segmentId) << 1 | bit;
    // The share of the segment between the match and the end the run leaves by: forward
    // runs leave towards the direction's exit node, backward runs come from its entry node.
    const double share = (bit != 0) == forward ? 1.0 - fraction : fraction;
    const int32_t cost =
        std::max(1, static_cast<int32_t>(share * segmentCost(segment, id)));
    // The seed is pushed whatever updateCost returns, while the neighbours below are pushed only
    // when it returns nonzero.
    updateCost(id, cost);
    pushQueue(queue, cost, static_cast<int32_t>(id));
    if (!forward)
      backwardSeeds.push_back(static_cast<int32_t>(id));
    if (!nodeExpansion)
      continue;
    // The segments leaving the node the seeded direction runs into.
    const uint32_t node = forward ? exitNode(segment, id) : entryNode(segment, id);
    for (const uint32_t arriving : tables.nodes.directedIds(node)) {
      // A forward run flips each listed id to the opposite direction; a backward run takes it as
      // listed. The seeded segment itself, in either direction, is skipped.
      const uint32_t candidate = forward ? arriving ^ 1 : arriving;
      if ((candidate >> 1) == (id >> 1) ||
          !tables.isLoaded(RoutingSegmentId::tileOfDirected(candidate)))
        continue;
      // Restrictions are checked in travel order, with the seeded segment first in a forward run
      // and last in a backward one.
      const bool restricted =
          tables.nodes.mark(node, RoutingNodeMark::kRestriction) != 0 &&
          (forward ? manoeuvreForbidden(node, id, candidate)
                   : manoeuvreForbidden(node, candidate, id));
      if (restricted)
        continue;
      const RoutingSegment& next =
          tables.tileSegments[RoutingSegmentId::tileOfDirected(candidate)]
                             [RoutingSegmentId::indexOfDirected(candidate)];
      // Summed in 64 bits; a sum that would reach the unreached mark is dropped rather than
      // stored.
      const int64_t total = int64_t{cost} + segmentCost(next, candidate);
      if (total >= kMaxSummedCost)
        continue;
      if (updateCost(candidate, static_cast<int32_t>(total)) != 0)
        pushQueue(queue, static_cast<int32_t>(total), static_cast<int32_t>(candidate));
    }
  }
}

// Pops the entry with the smallest key, expands the node at its far end in the run's direction,
// and pushes each candidate that passes the level, type, tile, one-way, restriction and turn
// checks and that updateCost accepts. Bounded runs key by plain cost; the others add a distance
// heuristic. The status depends on whether a target was met, the level rules, the pop count and
// the waived flags.
RouteStatus RouteSolver::propagateCosts(int32_t startSegment, int32_t targetSegment,
                                        SearchQueue& queue, int32_t& reachedSegment, bool forward,
                                        bool stayInStartTile, int32_t targetDirections) {
  RoutingGraphTables& tables = *routingTiles;
  const RouteCostConstants& constants = routeCostConstants();
  const RoadAttributeTable attributes = mapAccess->getAttributes(mapSlot);
  const bool bounded = reachMode;
  const bool unlimited = unlimitedSearch;
  const int32_t profile = input.routeProfile.profile;

  // Only a forward bounded run clears the best target costs; a backward run keeps what the forward
  // run found.
  if (bounded && forward)
    bestTargetCost = {kUnreachedCost, kUnreachedCost};

  const SSegmentForRoutingMatching& originMatch = forward ? startMatch : destinationMatch;
  const SSegmentForRoutingMatching& targetMatch = forward ? destinationMatch : startMatch;
  const MercatorPosition origin = originMatch.projected;
  const MercatorPosition target = targetMatch.projected;
  const double unitMetres = metresPerUnitAt(origin.y);
  // straightMetres converts the clamped map-unit distance with the scale at the origin's y
  // coordinate.
  const int32_t straight = static_cast<int32_t>(
      std::min(distanceBetween(origin, target), static_cast<double>(kMaxStraightDistance)));
  const int32_t straightMetres = static_cast<int32_t>(straight * unitMetres);

  const uint32_t originSegment = static_cast<uint32_t>(forward ? startSegment : targetSegment);
  const uint32_t aimedSegment = static_cast<uint32_t>(forward ? targetSegment : startSegment);
  auto segmentOf = [&](uint32_t segmentId) -> const RoutingSegment* {
    const uint32_t tile = segmentId >> 12;
    const uint32_t index = segmentId & 0xFFF;
    if (!tables.isLoaded(tile) || index >= tables.tileSegments[tile].size())
      return nullptr;
    return &tables.tileSegments[tile][index];
  };
  auto flagsOf = [&](const RoutingSegment* segment) -> uint16_t {
    return segment != nullptr && attributes.contains(segment->roadType())
               ? attributes.flags(segment->roadType())
               : 0;
  };
  const RoutingSegment* originRecord = segmentOf(originSegment);
  const int32_t originLevel =
      originRecord != nullptr ? static_cast<int32_t>(originRecord->level()) : kLowestLevel;
  const bool startWaived =
      (flagsOf(segmentOf(static_cast<uint32_t>(startSegment))) & kIslandRulesWaivedFlag) != 0;
  const bool targetWaived =
      (flagsOf(segmentOf(static_cast<uint32_t>(targetSegment))) & kIslandRulesWaivedFlag) != 0;
  const bool aimedWaived = (flagsOf(segmentOf(aimedSegment)) & kIslandRulesWaivedFlag) != 0;

  // Unbounded runs whose origin segment and start level both lie below level 4 begin with a
  // neighbour limit of 3, which only car rules apply.
  const int32_t level0 = std::clamp(startLevel, 1, kLowestLevel);
  int32_t limit = kLowestLevel;
  if (!bounded && originLevel < kLowestLevel && level0 < kLowestLevel)
    limit = 3;

  // Both directions of the aimed-at segment count as targets unless targetDirections picks one:
  // aimed segment 5 gives 11 and 10, direction 1 keeps only 11, direction 2 only 10.
  int64_t target1 = int64_t{aimedSegment} << 1 | 1;
  int64_t target2 = target1 - 1;
  if (targetDirections == 1)
    target2 = -1;
  else if (targetDirections == 2)
    target1 = -1;
  auto isTarget = [&](uint32_t id) { return id == target1 || id == target2; };

  if (!unlimited)
    loadTilesAround(origin.x, origin.y, 100, kLowestLevel);

  // Router kind 2 halves the default 300000; kind 3 or a short exploration sets 100000, and the
  // map setting halves whichever applies, giving 50000 for kind 3.
  int32_t mainRoadDistance = routerKind == 2 ? 150000 : 300000;
  if (routerKind == 3 || input.shortExploration)
    mainRoadDistance = 100000;
  if (MapSpecificConfig::instance().reduceNonFC1ExplorationArea)
    mainRoadDistance /= 2;
  const int32_t minimumFactorDistance =
      routerKind == 2 ? 50000 : (routerKind == 3 ? 15000 : 300000);
  const int32_t carHeuristicDistance = input.shortExploration ? 100000 : 300000;
  // A heuristic percent of 20 weights the heuristic by 1.2.
  const double heuristicWeight = 1.0 + heuristicPercent / 100.0;

  bool reached[kLowestLevel + 1] = {false, false, false, false, false};
  // Level 4 is always closed, and level 3 is closed from the start when the origin lies below
  // level 4; reached marks are set only by unbounded runs.
  bool closed[kLowestLevel + 1] = {false, false, false, originLevel < kLowestLevel, true};
  bool firstBoundSet = false;
  bool secondBoundSet = false;
  int64_t firstBound = 0;
  int64_t secondBound = 0;

  bool targetReached = false;
  int32_t bestCost = kUnreachedCost;
  int64_t bestId = -1;
  int32_t popsAfterTarget = 0;
  int64_t pops = 0;
  int64_t lastPopped = -1;
  uint32_t lastCell = UINT32_MAX;
  bool limitReached = false;
  bool tileRefused = false;
  RouteStatus failure = eSUCCESS;

  while (!queue.empty()) {
    if (!keepRunning.load(std::memory_order_relaxed) || outOfMemory)
      break;
    // The entry is only read here: its cost comes from the stored table, not from the key, which
    // may include the heuristic. Once a target is met the run stops at the first costlier entry or
    // after 100 further pops; the counter grows only while costs have not exceeded the best.
    const uint32_t id = static_cast<uint32_t>(queue.front().second);
    const int32_t cost = storedCost(costs, id);
    if (targetReached && (cost > bestCost || popsAfterTarget++ >= kPopsAfterTarget))
      break;
    popQueue(queue);
    if (!unlimited && pops > kMaxPops)
      break;
    ++pops;
    lastPopped = id;

    const uint32_t tile = RoutingSegmentId::tileOfDirected(id);
    const uint32_t index = RoutingSegmentId::indexOfDirected(id);
    if (!tables.isLoaded(tile) || index >= tables.tileSegments[tile].size())
      continue;
    const RoutingSegment& popped = tables.tileSegments[tile][index];
    const int32_t poppedLevel = static_cast<int32_t>(popped.level());

    if (bounded) {
      int64_t combined = cost;
      // In a round trip the backward run adds the forward cost of the same directed segment and
      // subtracts the segment once, since both runs counted it; a segment the forward run never
      // reached is not expanded.
      if (input.roundTrip && !forward) {
        const int32_t there = storedCost(otherCosts, id);
        if (there == kUnreachedCost)
          continue;
        combined = int64_t{cost} + there - segmentCost(popped, id);
      }
      // A popped segment joins the boundary unless its reverse direction is already cheaper and
      // within the limit; it goes to the outer boundary when past costLimit, as a segment id when
      // boundaryAsSet, otherwise as its two node positions.
      if (collectBoundary) {
        int64_t reverse = storedCost(costs, id ^ 1);
        if (input.roundTrip && !forward && reverse != kUnreachedCost) {
          const int32_t there = storedCost(otherCosts, id ^ 1);
          reverse = there == kUnreachedCost
                        ? int64_t{kUnreachedCost}
                        : reverse + there - segmentCost(popped, id ^ 1);
        }
        if (!(reverse < combined && reverse <= costLimit)) {
          const bool outer = combined > costLimit;
          if (boundaryAsSet) {
            (outer ? outerBoundarySet : innerBoundarySet).insert(static_cast<int32_t>(id));
          } else {
            const MercatorPosition a = nodePosition(tables, popped.startNode());
            const MercatorPosition b = nodePosition(tables, popped.endNode());
            (outer ? outerBoundary : innerBoundary).push_back({a.x, a.y, b.x, b.y});
          }
        }
      }
      if (combined > costLimit)
        limitReached = true;
      // Segments between costLimit and costLimit2 still expand, so their successors can still
      // appear in the boundary.
      if (combined > costLimit && combined > costLimit2)
        continue;
    }

    const uint32_t node = forward ? exitNode(popped, id) : entryNode(popped, id);
    const MercatorPosition nodeAt = nodePosition(tables, node);
    const double fromOrigin = distanceBetween(nodeAt, origin);

    bool thirdRuleSkipped = false;
    // Level rules for point-to-point runs starting below level 4. Once level 1 has been reached,
    // the next pop sets a bound of twice the larger of the straight distance and the cost:
    // straight 20000 and cost 5000 give 40000. A later pop costing more, at a node over 10000
    // units from the origin, closes levels 1 to 3 and limits neighbours to level 1.
    if (!bounded && !unlimited && level0 < kLowestLevel) {
      if (level0 == 1 && reached[1] && !closed[1]) {
        if (!firstBoundSet) {
          firstBound = 2 * std::max<int64_t>(straight, cost);
          firstBoundSet = true;
        } else if (cost > firstBound && fromOrigin > 10000) {
          closed[1] = closed[2] = closed[3] = true;
          limit = 1;
        }
      }
      // The second rule bounds by twice the larger of 7000 and the cost, needs 8000 units from the
      // origin, closes levels 2 and 3 and skips the third rule, setting the limit to 2, or 3 when
      // the start level is 3.
      if (!closed[2] && (reached[1] || reached[2])) {
        if (!secondBoundSet) {
          secondBound = 2 * std::max<int64_t>(7000, cost);
          secondBoundSet = true;
        } else if (cost > secondBound && fromOrigin > 8000) {
          closed[2] = closed[3] = true;
          limit = level0 == 3 ? 3 : 2;
          thirdRuleSkipped = true;
        }
      }
      // The third rule closes level 3 on the first pop after any of levels 1 to 3 has been
      // reached, if the second rule has not already.
      if (!thirdRuleSkipped && !closed[3] && (reached[1] || reached[2] || reached[3])) {
        closed[3] = true;
        limit = 3;
      }
    } else if (bounded) {
      // Within levelDistance of the origin a reachable area takes all four levels, beyond it
      // levels up to 3.
      limit = fromOrigin <= levelDistance ? kLowestLevel : 3;
    }
    int32_t neighbourLimit = limit;
    // For car fastest, once level 1 is reached, a node farther than mainRoadDistance from both
    // origin and target expands only to level-1 roads.
    if (profile == kCarFastestProfile && reached[1] && fromOrigin > mainRoadDistance &&
        distanceBetween(nodeAt, target) > mainRoadDistance) {
      neighbourLimit = 1;
    }

    // A popped target is recorded, keeping the cheapest, and never expanded; bounded and unlimited
    // runs do not stop at targets.
    if (!bounded && !unlimited && isTarget(id)) {
      if (cost < bestCost) {
        bestCost = cost;
        bestId = id;
      }
      targetReached = true;
      continue;
    }

    // A forward run ends when its start level closes, unless both start and target segments carry
    // the waived flag.
    if (!bounded && forward && closed[level0] && !(startWaived && targetWaived))
      break;

    if (loadTilesOnDemand && !unlimited) {
      // The cell key holds y >> 11 in the upper 16 bits and x >> 11 below; each cell is queried
      // once per lifetime of queriedCells, and not at all while consecutive pops stay inside it.
      const uint32_t cell = ((static_cast<uint32_t>(nodeAt.y) << 5) & 0xFFFF0000u) |
                            (static_cast<uint32_t>(nodeAt.x) >> kCellShift);
      if (cell != lastCell) {
        lastCell = cell;
        if (queriedCells.insert(static_cast<int32_t>(cell)).second) {
          const int32_t x0 = nodeAt.x >> kCellShift << kCellShift;
          const int32_t y0 = nodeAt.y >> kCellShift << kCellShift;
          std::vector<uint32_t> ids;
          mapAccess->getRoadsTree(mapSlot).queryMode1(
              {x0, y0, x0 + (1 << kCellShift), y0 + (1 << kCellShift)}, neighbourLimit + 1, ids);
          for (const uint32_t tileId : ids) {
            if (tileId == 0 || tileId >= tileLoadTried.size())
              continue;
            // Once the loaded segments exceed maxLoadedSegments, a reachable area refuses new
            // tiles; the refusal, like a memory failure, ends the whole search, not just this
            // cell.
            if (bounded && tables.totalSegments > static_cast<uint64_t>(maxLoadedSegments) &&
                !tables.isLoaded(tileId)) {
              tileRefused = true;
              break;
            }
            if (tileLoadTried[tileId] == 0)
              tryLoadTile(tileId);
          }
          if (tileRefused)
            break;
          if (tables.memoryFailure.load()) {
            failure = eNOT_ENOUGH_MEMORY;
            break;
          }
        }
      }
    }

    // Computed once for the node and added to every candidate leaving it.
    const int64_t nodeCost = nodePassCost(node, tile, bounded);

    const bool restrictedNode = tables.nodes.mark(node, RoutingNodeMark::kRestriction) != 0;
    const std::span<const uint32_t> arrivals = tables.nodes.directedIds(node);
    // A node with a single listed id is a dead end; non-car profiles may turn back there in a
    // backward run while busyFlag is off.
    const bool deadEnd = arrivals.size() == 1;
    for (const uint32_t arriving : arrivals) {
      const uint32_t candidate = forward ? arriving ^ 1 : arriving;
      const uint32_t candidateTile = RoutingSegmentId::tileOfDirected(candidate);
      if (!tables.isLoaded(candidateTile))
        continue;
      const uint32_t candidateIndex = RoutingSegmentId::indexOfDirected(candidate);
      if (candidateIndex >= tables.tileSegments[candidateTile].size())
        continue;
      const RoutingSegment& next = tables.tileSegments[candidateTile][candidateIndex];
      const int32_t nextLevel = static_cast<int32_t>(next.level());
      // Turning back is refused in reachable areas except forward round-trip runs; unbounded
      // backward runs allow it only where the forward run reached both directions, or at such a
      // dead end.
      const bool turningBack = (candidate >> 1) == (id >> 1);
      const bool hasForwardCost = storedCost(otherCosts, candidate) != kUnreachedCost;
      if (turningBack) {
        if (bounded && !(input.roundTrip && forward))
          continue;
        if (!bounded && !forward &&
            !(hasForwardCost && storedCost(otherCosts, id) != kUnreachedCost) &&
            !(deadEnd && !carRules && !busyFlag)) {
          continue;
        }
      } else if (carRules && (nextLevel > neighbourLimit ||
                              (nextLevel >= kLowestLevel && poppedLevel < kLowestLevel))) {
        // Cars skip roads above the neighbour limit and level-4 roads entered from a higher level;
        // a backward run still takes them where the forward run already reached them.
        if (forward || !hasForwardCost)
          continue;
      }
      const uint32_t attribute = next.roadType();
      const int16_t type = attributes.contains(attribute) ? attributes.type(attribute) : 0;
      if (bounded && isOneOf(type, kBoundedSkippedTypes))
        continue;
      if (unlimited && !isOneOf(type, kUnlimitedTypes))
        continue;
      // The country byte selects a profile slot, 0 when out of range. If that slot's tables cannot
      // be prepared only zero-length segments pass; otherwise a missing or zero factor excludes
      // the road.
      const uint8_t country = next.countryByte();
      const int32_t slot = country < profileOfCountry.size() ? profileOfCountry[country] : 0;
      if (ensureProfileTables(slot) != eSUCCESS) {
        if (next.length() != 0)
          continue;
      } else {
        const std::vector<float>& factors = costFactors[static_cast<std::size_t>(slot)];
        if (attribute >= factors.size() || factors[attribute] == 0.0f)
          continue;
      }
      if (stayInStartTile && candidateTile != tile)
        continue;
      // One-way roads hold for every level.
      if ((candidate & 1) == 0 &&
          !(attribute < drivingDirections.size() && (drivingDirections[attribute] & 2) != 0))
        continue;
      if (restrictedNode && (forward ? manoeuvreForbidden(node, id, candidate)
                                     : manoeuvreForbidden(node, candidate, id)))
        continue;
      const int32_t turn = forward ? turnCost(id, candidate) : turnCost(candidate, id);
      if (turn == kForbiddenTurn)
        continue;
      int64_t extra = nodeCost;
      // Turn bit 8 marks a turn back; its penalty shrinks with the cost already walked, the
      // forward run's cost for a backward run. With base 1000, multiplier 2 and 300 walked, 400 is
      // added; nothing is added once walked reaches the cost limit or the penalty drops to 0.
      if ((turn & 8) != 0) {
        const int64_t walked = forward ? cost : storedCost(otherCosts, candidate);
        const int64_t penalty = constants.turningBackPenaltyBase -
                                constants.turningBackPenaltyMultiplier * walked;
        if (walked < constants.turningBackPenaltyCostLimit && penalty > 0)
          extra += penalty;
      }

      int64_t segment = 0;
      // Fraction 0.4 on a target of cost 500 gives 200 for a forward run entering an odd id and
      // 300 for an even one.
      if (isTarget(candidate) && !stayInStartTile && !bounded) {
        // Only the share between the end the run enters by and the aimed-at match counts.
        const double fraction = std::clamp(static_cast<double>(targetMatch.fraction), 0.0, 1.0);
        const double share = ((candidate & 1) != 0) == forward ? fraction : 1.0 - fraction;
        segment = std::max<int64_t>(1, static_cast<int64_t>(share * segmentCost(next, candidate)));
      } else {
        segment = segmentCost(next, candidate);
        // Bounded forward runs note the cheapest cost at which each target direction is entered,
        // without the target's own segment cost.
        if (bounded && forward && isTarget(candidate)) {
          const int64_t reaching = int64_t{cost} + extra + turn;
          int32_t& best = bestTargetCost[candidate & 1];
          if (reaching < best)
            best = static_cast<int32_t>(reaching);
        }
      }
      const int64_t total = int64_t{cost} + extra + turn + segment;
      if (total >= kMaxSummedCost)
        continue;
      if (bounded) {
        // Without a round trip, a candidate whose reverse is already reached at no more than this
        // total is dropped, unless this step crosses the limit from below it to beyond it.
        const int32_t reverse = storedCost(costs, candidate ^ 1);
        if (!input.roundTrip && reverse <= total && (cost >= costLimit || total <= costLimit))
          continue;
      }
      if (updateCost(candidate, static_cast<int32_t>(total)) == 0)
        continue;
      // Bounded runs push plain costs and skip the reached marks and the heuristic.
      if (bounded) {
        pushQueue(queue, static_cast<int32_t>(total), static_cast<int32_t>(candidate));
        continue;
      }
      if (nextLevel <= kLowestLevel)
        reached[nextLevel] = true;
      // The heuristic adds the straight distance from the candidate's far node to the target, in
      // map units, scaled by a band factor and heuristicWeight: a bicycle 160000 units away with
      // weight 1 gets 1.23 × 160000 = 196800 added. Router kinds 2 and 3 raise the factor to at
      // least 1.2 beyond minimumFactorDistance.
      double heuristic = 0.0;
      if (!unlimited) {
        const uint32_t far = forward ? exitNode(next, candidate) : entryNode(next, candidate);
        const double remaining = distanceBetween(nodePosition(tables, far), target);
        double factor = 1.0;
        if (!carRules) {
          if (remaining > 200000)
            factor = 1.33;
          else if (remaining > 150000)
            factor = 1.23;
          else if (remaining > 100000)
            factor = 1.15;
          else if (profile == kPedestrianProfile && remaining > 32000)
            factor = 1.15;
        } else if (remaining > carHeuristicDistance) {
          factor = 1.15;
        }
        if ((routerKind == 2 || routerKind == 3) && remaining > minimumFactorDistance)
          factor = std::max(factor, 1.2);
        heuristic = heuristicWeight * factor * remaining;
      }
      pushQueue(queue, keyOf(static_cast<double>(total) + heuristic),
                static_cast<int32_t>(candidate));
    }
  }

  // Cancellation and memory failures are reported before the reached segment is written.
  const bool canceled = !keepRunning.load(std::memory_order_relaxed);
  const char* runName = forward ? "forward" : "backward";
  if (canceled)
    engineLog(EngineLogModule::Router, "Cost propagation stopped because of route canceling");
  engineLog(EngineLogModule::Router, "Cost propagation executed %d %s loops",
            static_cast<int>(pops), runName);
  engineLog(EngineLogModule::Router,
            "Left in queue are %ld  directional segments (i.e. unpropagated costs)",
            static_cast<long>(queue.size()));
  const bool found = bestId >= 0;
  if (forward && !found && !bounded) {
    engineLog(EngineLogModule::Router, "Forward exploration finished: FC1 %d  FC2 %d  FC3 %d  FC4 %d",
              reached[1] ? 1 : 0, reached[2] ? 1 : 0, reached[3] ? 1 : 0, reached[4] ? 1 : 0);
  }
  if (canceled)
    return eCOMPUTATION_CANCELED;
  if (failure == eNOT_ENOUGH_MEMORY || tables.memoryFailure.load() || outOfMemory)
    return eNOT_ENOUGH_MEMORY;
  // The best target when one was met, otherwise the last popped id, or -1 if nothing was popped.
  reachedSegment = static_cast<int32_t>(found ? bestId : lastPopped);
  if (found)
    return eSUCCESS;
  // A reachable area succeeds when the limit was reached or at least 300 inner boundary entries
  // were collected from an unwaived start, unless a tile was refused. Failing that, a round trip
  // succeeds when the origin's two directions together cost at least the limit.
  if (bounded) {
    const std::size_t inner = boundaryAsSet ? innerBoundarySet.size() : innerBoundary.size();
    if (limitReached || (inner >= kIslandPops && !startWaived))
      return tileRefused ? eCOMPUTATION_ERROR : eSUCCESS;
    if (input.roundTrip) {
      const int64_t both = int64_t{storedCost(costs, originSegment << 1 | 1)} +
                           storedCost(costs, originSegment << 1);
      return costLimit <= both ? eSUCCESS : eSMALL_SOURCE_ISLAND;
    }
    return eSMALL_SOURCE_ISLAND;
  }
  // A forward miss with a waived non-car start and an unwaived target is a small island; otherwise
  // it succeeds when the start level closed, or the next level closed within 50 km straight
  // distance. Failing those, fewer than 300 pops or a waived start make a small island, and
  // anything else an island without suitable roads.
  if (forward) {
    if (!carRules && startWaived && !targetWaived)
      return eSMALL_SOURCE_ISLAND;
    if (closed[level0])
      return eSUCCESS;
    if (closed[std::min(level0 + 1, kLowestLevel)] && straightMetres < 50000)
      return eSUCCESS;
    if (pops < kIslandPops)
      return eSMALL_SOURCE_ISLAND;
    return startWaived ? eSMALL_SOURCE_ISLAND : eSOURCE_ISLAND_WITH_NO_SUITABLE_ROADS;
  }
  // A backward miss that ran at least 300 pops towards an unwaived aimed segment means no route;
  // fewer pops or a waived segment make the destination a small island.
  if (stayInStartTile)
    return eCOMPUTATION_ERROR;
  if (!aimedWaived && pops >= kIslandPops)
    return eROUTE_CAN_NOT_BE_CALCULATED;
  return eSMALL_DESTINATION_ISLAND;
}
