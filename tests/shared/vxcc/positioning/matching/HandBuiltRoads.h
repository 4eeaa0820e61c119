#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "shared/vxcc/base/projection/Mercator.h"
#include "shared/vxcc/base/projection/PolylineDistance.h"
#include "shared/vxcc/data/formats/SegmentForMatching.h"
#include "shared/vxcc/positioning/following/RouteFollower.h"
#include "shared/vxcc/positioning/matching/SegmentMatcher.h"
#include "shared/vxcc/positioning/records/GpsPosition.h"
#include "shared/vxcc/positioning/sources/TunnelPositioner.h"

// Roads built by hand by the harbour, in world units from one origin (x eastward, y
// southward; one unit is about 0.86 m there).
namespace hand_built {

inline constexpr int32_t kTile = 7;

inline MercatorPosition offset(int32_t dx, int32_t dy) {
  const vec2<double> origin = gpsToMercator(7.42, 43.73);
  return {static_cast<int32_t>(origin.x) + dx, static_cast<int32_t>(origin.y) + dy};
}

// A fix exactly at the world point (its degrees follow the point).
inline GpsPosition fixAt(MercatorPosition point, double course, double speed = 10.0) {
  const vec2<double> degrees = mercatorToGPS(point.x, point.y);
  GpsPosition fix(degrees.y, degrees.x, course, speed, 5.0, 0);
  fix.x = point.x;
  fix.y = point.y;
  return fix;
}

// A two-way car road of tile kTile from node A to node B with its pieces' bearings.
inline SegmentForMatching road(int32_t index, std::vector<MercatorPosition> points, uint64_t nodeA,
                               uint64_t nodeB, double lengthMetres = 20.0) {
  SegmentForMatching segment;
  segment.tileId = kTile;
  segment.segmentIndex = index;
  segment.nodeA = nodeA;
  segment.nodeB = nodeB;
  segment.lengthMetres = lengthMetres;
  segment.roadLevel = 1;
  for (std::size_t i = 0; i + 1 < points.size(); ++i) {
    segment.pieceHeadings.push_back(pieceBearing(points[i], points[i + 1]));
  }
  segment.pieceHeadings.push_back(-1.0);
  segment.points = std::move(points);
  return segment;
}

// An eastward road of `pieces` pieces of 100 units along y = dy, starting at x = dx.
inline SegmentForMatching eastward(int32_t index, int32_t dx, int32_t dy, uint64_t nodeA,
                                   uint64_t nodeB, double lengthMetres = 20.0) {
  return road(index, {offset(dx, dy), offset(dx + 100, dy)}, nodeA, nodeB, lengthMetres);
}

// A segment matcher with its route follower and tunnel positioner, without map data.
struct MatcherParts {
  VisualAdviceCache adviceFiles;
  RouteFollower follower{adviceFiles, nullptr};
  TunnelPositioner tunnel;
  SegmentMatcher matcher{nullptr, follower, tunnel};

  // The candidates as a buffering around the fix would leave them.
  void load(std::vector<SegmentForMatching> list, const GpsPosition& at) {
    matcher.replaceCandidates(std::move(list), {});
    refresh(at);
  }
  void refresh(const GpsPosition& at) {
    matcher.bufferCentre = at;
    matcher.bufferSegments(at);
  }
  std::vector<SegmentForMatching> candidates() {
    std::vector<SegmentForMatching> copy;
    matcher.copyCandidates(copy);
    return copy;
  }
};

}  // namespace hand_built
