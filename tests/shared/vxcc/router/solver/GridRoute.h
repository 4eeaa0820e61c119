#pragma once

// Routes on the street grid through the solver's search and walk: the start and destination
// matched halfway along two directional segments, one leg, the totals copied into the route.

#include <cmath>
#include <cstdint>
#include <memory>

#include "shared/vxcc/base/projection/MercatorScale.h"
#include "shared/vxcc/router/route/CRoute.h"
#include "shared/vxcc/router/solver/RouteSolver.h"
#include "tests/shared/vxcc/router/solver/GridSearch.h"
#include "tests/shared/vxcc/router/solver/GridSolver.h"

namespace grid_route {

// Route elements, Mercator points, items, countries and geographic points.
inline constexpr int32_t kAllContent = 0x2 | 0x10 | 0x100 | 0x200;

// Computes the route in the route mode from halfway along `start` to halfway along
// `destination` (directional ids) into `route`.
inline RouteStatus compute(RouteSolver& solver, int32_t routeMode, uint32_t start,
                           uint32_t destination, CRoute& route, int32_t content = kAllContent) {
  SRouteSolverInput input;
  input.routeProfile.fromRouteMode(routeMode);
  input.computeFlags = content;
  // The grid's blocks are single pieces: the matches lie on the piece from point 0.
  SSegmentForRoutingMatching startMatch = grid_search::halfway(start);
  SSegmentForRoutingMatching destinationMatch = grid_search::halfway(destination);
  startMatch.pointIndex = 0;
  destinationMatch.pointIndex = 0;
  input.startMercator = {startMatch.projected.x, startMatch.projected.y};
  input.destinationMercator = {destinationMatch.projected.x, destinationMatch.projected.y};
  const RouteStatus setUp = solver.SetRouteMode(input, &route, false);
  if (setUp != eSUCCESS)
    return setUp;
  solver.startMatch = startMatch;
  solver.destinationMatch = destinationMatch;
  solver.baseTotals = {};
  const RouteStatus status = solver.searchAndResolve(
      destinationMatch.segmentIndex, destinationMatch.tileId, startMatch.segmentIndex,
      startMatch.tileId, &route, false, true, true);
  if (status == eSUCCESS) {
    route.routeLength = solver.totals.length;
    route.duration = solver.totals.duration;
  }
  return status;
}

// Metres along the item's points.
inline double itemMetres(const RouteItem& item) {
  double metres = 0.0;
  for (std::size_t k = 1; k < item.points.size(); ++k) {
    const MercatorPosition a = item.points[k - 1];
    const MercatorPosition b = item.points[k];
    metres += std::hypot(static_cast<double>(b.x) - a.x, static_cast<double>(b.y) - a.y) *
              metresPerUnitAt(b.y);
  }
  return metres;
}

}  // namespace grid_route
