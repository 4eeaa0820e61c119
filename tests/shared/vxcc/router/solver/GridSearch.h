#pragma once

// Searches on the street grid: a backward run of the solver towards one directional segment,
// and a reference search written out as a plain Dijkstra over the same routing map with the
// solver's own segment costs, turn costs and restriction rule.

#include <cstdint>
#include <functional>
#include <map>
#include <queue>
#include <utility>
#include <vector>

#include "shared/vxcc/data/access/MapAccess.h"
#include "shared/vxcc/router/map/CRoutingMap.h"
#include "shared/vxcc/router/map/RestrictionKind.h"
#include "shared/vxcc/router/solver/RouteSolver.h"
#include "shared/vxcc/router/vocabulary/RouteMode.h"
#include "tests/shared/vxcc/router/solver/GridSolver.h"

namespace grid_search {

// The match of a point halfway along the directional segment, in its direction.
inline SSegmentForRoutingMatching halfway(uint32_t directedId) {
  SSegmentForRoutingMatching match;
  match.reset();
  match.setFromId(static_cast<int32_t>(directedId >> 1));
  match.direction = (directedId & 1) != 0 ? 1 : 2;
  match.fraction = 0.5f;
  const RoutingSegment& segment = grid_solver::segmentOf(directedId);
  const MercatorPosition a = grid_solver::nodeAt(segment.startNode());
  const MercatorPosition b = grid_solver::nodeAt(segment.endNode());
  match.projected = {(a.x + b.x) / 2, (a.y + b.y) / 2};
  match.position = match.projected;
  return match;
}

// An unlimited backward run towards the directional segment: every label is the cost of
// reaching it from the segment's start onwards. The seeds are left in `seeds`.
inline RouteStatus unlimitedBackward(RouteSolver& solver, uint32_t destination,
                                     RouteSolver::SearchQueue* seeds = nullptr) {
  solver.resetComputation();
  solver.otherCosts.clear();
  solver.unlimitedSearch = true;
  solver.startLevel = 4;
  solver.destinationMatch = halfway(destination);
  RouteSolver::SearchQueue queue;
  solver.seedQueue(queue, static_cast<int32_t>(destination >> 1), solver.destinationMatch, false,
                   false);
  if (seeds != nullptr)
    *seeds = queue;
  int32_t reached = -1;
  return solver.propagateCosts(-1, static_cast<int32_t>(destination >> 1), queue, reached, false,
                               false, 3);
}

inline bool isUnlimitedType(int16_t type) {
  for (const int16_t allowed : {5, 8, 9, 10, 13, 14, 15, 17, 18, 19, 21, 22, 24, 25, 26, 310, 378,
                                379, 391}) {
    if (type == allowed)
      return true;
  }
  return false;
}

// The node cost of passing `node` coming from a segment of `tile`: a bicycle barrier's class
// cost, or a car-fastest signal.
inline int64_t nodeCost(const RouteSolver& solver, uint32_t node, uint32_t tile) {
  const RoutingGraphTables& tables = CRoutingMap::tables();
  const uint64_t key = tables.nodes.key(node);
  int64_t cost = 0;
  if (solver.nodeClasses) {
    for (const RoadPointRecord& record : tables.bicycleBarriers[tile]) {
      if (record.codes[0] == key) {
        cost += solver.nodeClassCosts.at(record.bytes[1]);
        break;
      }
    }
  }
  if (solver.nodeCostFlag) {
    for (const RoadPointRecord& record : tables.restrictions[tile]) {
      if (record.codes[0] == key && restrictionKindOf(record) == RestrictionKind::kNodeCost) {
        cost += 100;
        break;
      }
    }
  }
  return cost;
}

// Costs of reaching the seeds' destination, by directional id, relaxing backwards: a
// segment before the popped one pays its own cost, the turn onto the popped one and the
// node between them.
inline std::map<uint32_t, int64_t> referenceBackward(RouteSolver& solver,
                                                     const RouteSolver::SearchQueue& seeds) {
  const RoutingGraphTables& tables = CRoutingMap::tables();
  const RoadAttributeTable attributes = solver.mapAccess->getAttributes(solver.mapSlot);
  std::map<uint32_t, int64_t> labels;
  using Entry = std::pair<int64_t, uint32_t>;
  std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> open;
  for (const auto& [cost, id] : seeds) {
    labels[static_cast<uint32_t>(id)] = cost;
    open.emplace(cost, static_cast<uint32_t>(id));
  }
  while (!open.empty()) {
    const auto [cost, id] = open.top();
    open.pop();
    if (labels[id] != cost)
      continue;
    const RoutingSegment& popped = grid_solver::segmentOf(id);
    const uint32_t node = (id & 1) != 0 ? popped.startNode() : popped.endNode();
    const auto arrivals = tables.nodes.directedIds(node);
    for (const uint32_t candidate : arrivals) {
      if (!tables.isLoaded(RoutingSegmentId::tileOfDirected(candidate)))
        continue;
      const RoutingSegment& next = grid_solver::segmentOf(candidate);
      if ((candidate >> 1) == (id >> 1)) {
        if (!(arrivals.size() == 1 && !solver.carRules && !solver.busyFlag))
          continue;
      } else if (solver.carRules && next.level() >= 4 && popped.level() < 4) {
        continue;
      }
      const uint32_t attribute = next.roadType();
      if (!isUnlimitedType(attributes.type(attribute)))
        continue;
      const int32_t slot = solver.profileOfCountry.at(next.countryByte());
      if (solver.costFactors.at(slot).at(attribute) == 0.0f)
        continue;
      if ((candidate & 1) == 0 && (solver.drivingDirections.at(attribute) & 2) == 0)
        continue;
      const uint32_t tile = RoutingSegmentId::tileOfDirected(id);
      if (tables.nodes.mark(node, RoutingNodeMark::kRestriction) != 0 &&
          solver.turnForbidden(node, tile, candidate, id))
        continue;
      const int32_t turn = solver.turnCost(candidate, id);
      if (turn == RouteSolver::kForbiddenTurn)
        continue;
      const int64_t total = cost + nodeCost(solver, node, tile) + turn +
                            solver.segmentCost(next, candidate);
      const auto known = labels.find(candidate);
      if (known == labels.end() || total < known->second) {
        labels[candidate] = total;
        open.emplace(total, candidate);
      }
    }
  }
  return labels;
}

// Every directional id of the loaded tiles.
inline std::vector<uint32_t> allDirectedIds() {
  const RoutingGraphTables& tables = CRoutingMap::tables();
  std::vector<uint32_t> ids;
  for (uint32_t tile = 0; tile <= tables.tileCount; ++tile) {
    if (!tables.isLoaded(tile))
      continue;
    for (uint32_t index = 0; index < tables.tileSegments[tile].size(); ++index) {
      ids.push_back(RoutingSegmentId::segmentId(tile, index) << 1);
      ids.push_back(RoutingSegmentId::segmentId(tile, index) << 1 | 1);
    }
  }
  return ids;
}

}  // namespace grid_search
