#pragma once

#include <cstdint>
#include <vector>

#include "tools/drivegen/RoadGraph.h"
#include "tools/drivegen/ShortestPath.h"

// Where the car truly is at one instant of a drive.
struct DriveSample {
  int64_t time = 0;
  double longitude = 0.0;
  double latitude = 0.0;
  // Whole degrees in [0, 360): the bearing of the path's piece the car is on.
  double bearing = 0.0;
  // The piece belongs to a segment with the tunnel bit.
  bool inTunnel = false;
};

// The car driving the path at `speed` metres per second from its start, one sample every
// `interval` seconds from `startTime` (microseconds) while it has not passed the path's end.
std::vector<DriveSample> walkPath(const RoadGraph& graph, const std::vector<PathStretch>& path,
                                  double speed, double interval, int64_t startTime);
