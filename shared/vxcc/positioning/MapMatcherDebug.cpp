// Copies of the matcher's working state for the map's debug overlay. Each part is copied
// under its own part's lock and never under matcherLock: the renderer's frame asks for them
// while a location update may hold matcherLock and wait for the renderer.

#include "shared/vxcc/positioning/MapMatcher.h"

namespace {

// Widens each coordinate to double so every overlay part shares the vec2<double> form.
vec2<double> worldPoint(MercatorPosition point) {
  return {static_cast<double>(point.x), static_cast<double>(point.y)};
}

// Keeps the input order, and reserving first means one allocation for the whole list.
std::vector<vec2<double>> worldPoints(const std::vector<MercatorPosition>& points) {
  std::vector<vec2<double>> world;
  world.reserve(points.size());
  for (const MercatorPosition point : points) {
    world.push_back(worldPoint(point));
  }
  return world;
}

// Two segments count as the same when tile and segment index match; their points are not compared.
bool sameSegment(const SegmentForMatching& a, const SegmentForMatching& b) {
  return a.tileId == b.tileId && a.segmentIndex == b.segmentIndex;
}

}  // namespace

// Holds only the fix filter's mutex, so the copy can be taken while a location update holds
// matcherLock.
void MapMatcher::copyRecentPositions(std::vector<GpsPosition>& positions) {
  std::lock_guard guard(fixFilter_.mutex());
  positions = fixFilter_.recentPositions;
}

void MapMatcher::copyMatchingCandidates(std::vector<SegmentForMatching>& candidates) {
  segmentMatcher_.copyCandidates(candidates);
}

std::array<double, 4> MapMatcher::getDebugBox() {
  return segmentMatcher_.copyBufferArea();
}

void MapMatcher::copyDebugRecords(std::vector<MatchedPosition>& records) {
  records.clear();
  // The match history is guarded by its own historyMutex rather than matcherLock.
  std::lock_guard guard(segmentMatcher_.historyMutex);
  records = segmentMatcher_.matchHistory;
}

void MapMatcher::copyDebugPoints(std::vector<GpsPosition>& points) {
  points = tunnelPositioner_.copyTrail();
}

// Route mode is taken from whether the route follower currently holds a copy of a route.
void MapMatcher::getTunnelGeometry(SegmentForMatching& segment) {
  tunnelPositioner_.getTunnelSegment(segment, routeFollower_.routeCopy() != nullptr);
}

// Each part below is copied under its own lock, so the parts may come from different updates
// rather than one instant.
void MapMatcher::copyDebugSnapshot(MatcherDebugSnapshot& snapshot) {
  // Resetting first keeps nothing from a snapshot filled by an earlier call.
  snapshot = MatcherDebugSnapshot{};

  std::vector<GpsPosition> recent;
  copyRecentPositions(recent);
  snapshot.recentPositions.reserve(recent.size());
  for (const GpsPosition& position : recent) {
    snapshot.recentPositions.push_back(
        {{static_cast<double>(position.x), static_cast<double>(position.y)},
         static_cast<float>(position.course)});
  }

  std::vector<SegmentForMatching> candidates;
  copyMatchingCandidates(candidates);
  SegmentForMatching matched;
  // The matched segment is read once, and each candidate with the same tile and segment index is
  // flagged as matched.
  copyMatchedSegment(matched);
  snapshot.candidates.reserve(candidates.size());
  for (const SegmentForMatching& candidate : candidates) {
    snapshot.candidates.push_back({worldPoints(candidate.points), sameSegment(candidate, matched)});
  }

  SegmentForMatching tunnel;
  getTunnelGeometry(tunnel);
  snapshot.tunnel = worldPoints(tunnel.points);

  std::vector<GpsPosition> trail;
  copyDebugPoints(trail);
  snapshot.debugPoints.reserve(trail.size());
  for (const GpsPosition& position : trail) {
    snapshot.debugPoints.push_back({static_cast<double>(position.x), static_cast<double>(position.y)});
  }

  std::vector<MatchedPosition> records;
  copyDebugRecords(records);
  snapshot.debugRecords.reserve(records.size());
  for (const MatchedPosition& record : records) {
    snapshot.debugRecords.push_back({static_cast<double>(record.x), static_cast<double>(record.y)});
  }

  const std::array<double, 4> box = getDebugBox();
  // Four zeros mean no box. boxMin and boxMax are still filled, so readers must check hasBox.
  snapshot.hasBox = box != std::array<double, 4>{0.0, 0.0, 0.0, 0.0};
  snapshot.boxMin = {box[0], box[1]};
  snapshot.boxMax = {box[2], box[3]};
}
