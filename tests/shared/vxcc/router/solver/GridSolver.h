#pragma once

// A route solver over the compiled street grid, with every level of the grid read up front,
// and the directional segments of the grid found by their end places.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <memory>

#include "shared/vxcc/data/formats/PositionCode.h"
#include "shared/vxcc/router/map/CRoutingMap.h"
#include "shared/vxcc/router/solver/RouteSolver.h"
#include "tests/shared/vxcc/router/solver/StreetGrid.h"

namespace grid_solver {

// Node positions are the places rounded onto the map's grid.
inline constexpr int32_t kPlaceTolerance = 4;

// The grid of this process, compiled once.
inline street_grid::CompiledStreetGrid& grid() {
  static street_grid::CompiledStreetGrid compiled;
  return compiled;
}

inline MercatorPosition nodeAt(uint32_t node) {
  MercatorPosition position;
  BitDeinterleaveTables::deinterleave(CRoutingMap::tables().nodes.key(node) >> 2, position.x,
                                      position.y);
  return position;
}

inline bool isAt(uint32_t node, const street_grid::Place& place) {
  const MercatorPosition at = nodeAt(node);
  const MercatorPosition expected = place.mercator();
  return std::abs(at.x - expected.x) <= kPlaceTolerance &&
         std::abs(at.y - expected.y) <= kPlaceTolerance;
}

inline const RoutingSegment& segmentOf(uint32_t directedId) {
  return CRoutingMap::tables().tileSegments[RoutingSegmentId::tileOfDirected(directedId)]
                                           [RoutingSegmentId::indexOfDirected(directedId)];
}

// The directional id travelling from `from` to `to` on one segment; UINT32_MAX when the
// routing map holds no such segment.
inline uint32_t directed(const street_grid::Place& from, const street_grid::Place& to) {
  const RoutingGraphTables& tables = CRoutingMap::tables();
  for (uint32_t tile = 0; tile <= tables.tileCount; ++tile) {
    if (!tables.isLoaded(tile))
      continue;
    const auto& segments = tables.tileSegments[tile];
    for (uint32_t index = 0; index < segments.size(); ++index) {
      const RoutingSegment& segment = segments[index];
      const uint32_t id = RoutingSegmentId::segmentId(tile, index) << 1;
      if (isAt(segment.startNode(), from) && isAt(segment.endNode(), to))
        return id | 1;
      if (isAt(segment.endNode(), from) && isAt(segment.startNode(), to))
        return id;
    }
  }
  return UINT32_MAX;
}

// As `directed`, failing the running test when the routing map holds no such segment.
inline uint32_t id(const street_grid::Place& from, const street_grid::Place& to) {
  const uint32_t found = directed(from, to);
  EXPECT_NE(found, UINT32_MAX) << "no segment from node " << from.id << " to node " << to.id;
  return found;
}

// A solver over the grid, the route manager's kind without live-tile release.
inline std::unique_ptr<RouteSolver> makeSolver() {
  return std::make_unique<RouteSolver>(grid().access.get(), nullptr, 4, false, grid().router,
                                       true);
}

// Prepares the solver for a computation in the route mode.
inline RouteStatus setUp(RouteSolver& solver, int32_t routeMode) {
  SRouteSolverInput input;
  input.routeProfile.fromRouteMode(routeMode);
  return solver.SetRouteMode(input, nullptr, false);
}

}  // namespace grid_solver
