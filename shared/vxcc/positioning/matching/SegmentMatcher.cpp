/*
 * Holds the matcher's candidate buffer: candidates_, nodeMap_ listing for each node the candidates
 * ending there, and the buffer area, all guarded by mutex_. replaceCandidates builds new data
 * without the lock and swaps it in; the copy methods hand out snapshots. The other helpers derive
 * segment ids, the route's travel mode, mode closures and tunnel offers.
 */
#include "shared/vxcc/positioning/matching/SegmentMatcher.h"

#include <shared_mutex>

#include "shared/vxcc/positioning/following/RouteFollower.h"
#include "shared/vxcc/positioning/matching/CandidateGeometry.h"
#include "shared/vxcc/positioning/records/PositioningGeometry.h"
#include "shared/vxcc/positioning/sources/TunnelPositioner.h"
#include "shared/vxcc/router/route/CRoute.h"

SegmentMatcher::SegmentMatcher(MapAccess* mapAccess, RouteFollower& follower,
                               TunnelPositioner& tunnel)
    : mapAccess_(mapAccess), follower_(follower), tunnel_(tunnel) {
  nodeMap_.max_load_factor(1.0f);
}

int32_t SegmentMatcher::segmentId(const SBriefSegment& segment) {
  // 18 bits of tile and 12 of segment index: tile 5, segment 7 give 5 << 12 | 7 = 20487.
  return (segment.tileId & 0x3FFFF) << 12 | (segment.segmentIndex & 0xFFF);
}

void SegmentMatcher::clearBuffer() {
  std::lock_guard lock(mutex_);
  bufferCentre = GpsPosition();
  candidates_.clear();
  nodeMap_.clear();
  bufferIncomplete_ = false;
}

void SegmentMatcher::replaceCandidates(std::vector<SegmentForMatching> list,
                                       const BufferArea& area) {
  // A candidate without a piece can match nothing, and every later step reads its piece.
  std::erase_if(list,
                [](const SegmentForMatching& candidate) { return candidate.points.size() < 2; });
  // Filtering comes before indexing, so each NodeEntry's position points into the list as it is
  // swapped in.
  NodeMap nodes;
  nodes.max_load_factor(1.0f);
  for (std::size_t i = 0; i < list.size(); ++i) {
    const NodeEntry entry{segmentId(list[i]), static_cast<int32_t>(i)};
    // Listing under both end nodes lets a neighbour be found from either end.
    nodes[list[i].nodeA].push_back(entry);
    nodes[list[i].nodeB].push_back(entry);
  }
  std::lock_guard lock(mutex_);
  candidates_.swap(list);
  nodeMap_.swap(nodes);
  bufferArea_ = area;
}

void SegmentMatcher::copyCandidates(std::vector<SegmentForMatching>& out) {
  std::lock_guard lock(mutex_);
  out = candidates_;
}

SegmentMatcher::BufferArea SegmentMatcher::copyBufferArea() {
  std::lock_guard lock(mutex_);
  return bufferArea_;
}

bool SegmentMatcher::findCandidate(int32_t segmentIndex, int32_t tileId,
                                   SegmentForMatching& target) const {
  // Returns the first candidate whose tile and segment index both match.
  for (const SegmentForMatching& candidate : candidates_) {
    if (candidate.tileId == tileId && candidate.segmentIndex == segmentIndex) {
      target = candidate;
      return true;
    }
  }
  return false;
}

int32_t SegmentMatcher::routeMode() const {
  const std::shared_ptr<CRoute>& route = follower_.route();
  if (!route) {
    // -1 without a route, which closedToMode treats as open to all.
    return -1;
  }
  std::shared_lock lock(route->lock);
  return route->input.routeProfile.profile;
}

bool SegmentMatcher::closedToMode(const SegmentForMatching& candidate, int32_t mode) {
  switch (mode) {
    // Modes 0 and 1 check cars, 3 and 4 bicycles; mode 2 closes only road types 9 and 10 without
    // pedestrian access.
    case 0:
    case 1:
      return !candidate.carAllowed;
    case 2:
      return !candidate.pedestrianAllowed && (candidate.roadType == 9 || candidate.roadType == 10);
    case 3:
    case 4:
      return !candidate.bicycleAllowed;
    default:
      return false;
  }
}

bool SegmentMatcher::offerTunnelAhead(const SegmentForMatching& candidate,
                                      const GpsPosition& position, bool routeMode) {
  MercatorPosition from;
  MercatorPosition to;
  if (!candidate.inTunnel || headingDifference(position.course, candidate.heading) >= 90.0 ||
      !candidatePiece(candidate, from, to)) {
    return false;
  }
  GpsPosition point = position;
  setDegreesOf(point, from);
  const double toFrom = movementBearing(position, point);
  setDegreesOf(point, to);
  const double toTo = movementBearing(position, point);
  // The tunnel is ahead when either end of the piece lies less than 90 degrees from the course,
  // seen from the fix.
  if (headingDifference(toFrom, position.course) >= 90.0 &&
      headingDifference(toTo, position.course) >= 90.0) {
    return false;
  }
  // An offered candidate returns true, which free-drive matching takes as handled and drops.
  tunnel_.offerCandidate(candidate, routeMode);
  return true;
}
