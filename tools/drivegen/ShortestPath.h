#pragma once

#include <cstddef>
#include <vector>

#include "tools/drivegen/RoadGraph.h"

// A stretch of a drive on one segment, `from` to `to` metres along its travel direction
// (from its entry node).
struct PathStretch {
  DirectedSegment directed;
  double from = 0.0;
  double to = 0.0;
};

// The drive through the stops, in travel order. A stop passed in the direction of travel
// leaves its segment as one stretch; a turn at a stop puts the segment twice, once each way.
// False with `unreachable` set to the index of the first stop that cannot be reached from
// the one before it.
bool shortestPath(const RoadGraph& graph, const std::vector<RoadPoint>& stops,
                  std::vector<PathStretch>& path, std::size_t& unreachable);

// The travelled length of a path in metres.
double pathLength(const std::vector<PathStretch>& path);
