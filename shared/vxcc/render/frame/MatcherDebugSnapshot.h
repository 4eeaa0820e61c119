#pragma once

#include <vector>

#include "shared/vxcc/base/projection/Vec2.h"

// What the map matcher shows of its work on the map when debugging: a copy taken under its
// locks, so the frame draws it without holding them. Positions are Mercator world units.
struct MatcherDebugSnapshot {
  // A road polyline the matcher weighed; `flagged` marks the one it chose.
  struct Candidate {
    std::vector<vec2<double>> points;
    bool flagged = false;
  };
  // A position the matcher received, with its heading in degrees clockwise from north.
  struct RecentPosition {
    vec2<double> position;
    float heading = 0.0f;
  };

  // The area the matcher searches, as its minimum and maximum corners.
  bool hasBox = false;
  vec2<double> boxMin;
  vec2<double> boxMax;
  std::vector<Candidate> candidates;
  std::vector<vec2<double>> tunnel;
  std::vector<vec2<double>> debugPoints;
  // The oldest first.
  std::vector<RecentPosition> recentPositions;
  std::vector<vec2<double>> debugRecords;
};
