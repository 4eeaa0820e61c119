#pragma once

#include <array>
#include <cstdint>
#include <mutex>
#include <unordered_map>
#include <utility>
#include <vector>

#include "shared/vxcc/data/formats/SegmentForMatching.h"
#include "shared/vxcc/positioning/records/GpsPosition.h"
#include "shared/vxcc/positioning/records/MatchedPosition.h"

class IRouteReceiver;
class MapAccess;
class RouteFollower;
struct TunnelPositioner;

// The matcher's road-network side: a buffer of candidate road segments around the
// current position, with their end nodes indexed, from which each new position's
// segment is chosen, on the road network or on the followed route. Only the matcher
// thread buffers and matches; other threads copy the buffer under the mutex.
class SegmentMatcher {
 public:
  // (segment id, index in the candidates) of a candidate ending at a node.
  using NodeEntry = std::pair<int32_t, int32_t>;
  using NodeMap = std::unordered_map<uint64_t, std::vector<NodeEntry>>;
  // West x, north y, east x, south y in world units.
  using BufferArea = std::array<double, 4>;

  // Tile tree levels and the component asking for missing tiles: the box's tiles are
  // brought in up to level 4, the candidates taken from levels up to 5.
  static constexpr int32_t kLoadLevels = 4;
  static constexpr int32_t kCandidateLevels = 5;
  static constexpr uint8_t kMatchingComponent = 2;
  // World units: farther candidates are set aside by free-drive matching, and by route
  // matching as free-drive candidates.
  static constexpr float kMatchDistance = 50.0f;
  // World units: farther route items are no navigation candidates.
  static constexpr float kRouteItemDistance = 150.0f;
  // Metres: a longer jump since the last match makes matching uncertain; a longer way
  // between two segments makes them unreachable from each other.
  static constexpr double kCertainJumpMetres = 50.0;
  static constexpr double kReachableMetres = 50.0;

  SegmentMatcher(MapAccess* mapAccess, RouteFollower& follower, TunnelPositioner& tunnel);
  SegmentMatcher(const SegmentMatcher&) = delete;
  SegmentMatcher& operator=(const SegmentMatcher&) = delete;

  // A segment's packed id: tile id << 12 | segment index.
  static int32_t segmentId(const SBriefSegment& segment);

  // --- The buffer (SegmentBuffer.cpp) ---

  // Makes the candidates around the position ready: buffers anew when the position lies
  // more than bufferRadius - bufferMargin from the last centre, when the buffer is empty or
  // when the last buffering missed a tile; then refreshes every candidate's nearest piece
  // for the position. 1 when ready, 0 when a road tile around the position was missing
  // (the candidates of the tiles there are kept and refreshed).
  int bufferSegments(const GpsPosition& position);
  // Forgets the buffer: its centre goes back to the default position and the candidates
  // with their node index are dropped, so the next position buffers anew. Under the mutex.
  void clearBuffer();
  // Takes a new candidate list and its area, indexing the candidates' end nodes aside
  // and swapping both in under the mutex: the node index always describes the list.
  void replaceCandidates(std::vector<SegmentForMatching> list, const BufferArea& area);
  // Copies for drawing from any thread, under the mutex.
  void copyCandidates(std::vector<SegmentForMatching>& out);
  BufferArea copyBufferArea();
  // Copies the first candidate of that tile and segment index into the target; false when
  // there is none. Matcher thread only (it alone changes the candidates).
  bool findCandidate(int32_t segmentIndex, int32_t tileId, SegmentForMatching& target) const;
  // Matcher thread only.
  std::size_t candidateCount() const { return candidates_.size(); }

  // --- Free-drive matching (SegmentMatch.cpp) ---

  // Matches the position to the nearest acceptable candidate: near enough, pointing the
  // way of the course, open to the followed route's mode and, while matching is certain,
  // reachable from the segment matched before. 1 with the segment in matchedSegment, 0
  // when none passes. Every result goes to the follower's route-left check, with
  // `requester` as the asker of a reroute.
  int matchSegment(IRouteReceiver* requester, const MatchedPosition& last,
                   const GpsPosition& position);

  // --- Candidate orders (CandidateOrder.cpp) ---

  // Copies the first of the list by the candidate order (closerCandidate on a pedestrian
  // route, else betterCandidate) into the target: a linear scan in which an earlier entry
  // keeps its place unless a later one comes strictly before it. The list is not empty.
  void selectMatchedSegment(const std::vector<SegmentForMatching>& list,
                            SegmentForMatching& target) const;

  // --- Reachability (SegmentReachability.cpp) ---

  // Whether the target can be entered, at most two segments away, from the segment
  // `fromSegmentId` through its node `fromNode`, with at most 50 m of segments between.
  // `distance` gets the whole metres between (0 when not reached, the largest double
  // when a node is not indexed).
  bool isSegmentReachable(const SegmentForMatching& target, int32_t fromSegmentId,
                          uint64_t fromNode, double* distance = nullptr) const;

  // --- Route matching (RouteItemMatch.cpp) ---

  // Matches the position to an item of the followed route, or to its off-road leg. 1 when
  // matched (the item is the follower's matched route item), 0 when no item matches (the
  // follower counts a route miss). `relaxed`: take the first item on a candidate's segment
  // whatever its direction, and weigh no free-drive candidate against it.
  int matchRouteItem(const MatchedPosition& last, const GpsPosition& position, double speed,
                     bool relaxed);

  // --- Matched positions (MatchedPositioning.cpp) ---

  // Places the raw position on the matched piece (in mode 3 on the tunnel being driven)
  // and fills the result's place, course, segment, tile, direction, route item and
  // accuracy. False without a matched segment.
  bool computePositioning(const GpsPosition& raw, int mode, MatchedPosition& result);
  // The matched position lies behind the newest remembered one while the fix still points
  // ahead.
  bool isMovingBackwards(const GpsPosition& raw, const MatchedPosition& matched) const;
  // Moves the matched position forward along the route by the lag of the fixes, when the
  // item it then lies on is buffered.
  void applyLagCorrection(MatchedPosition& matched, double speed);

  // --- Tunnel entry (TunnelEntry.cpp) ---

  // Decides whether the tunnel after the matched segment is entered, given the position
  // with its speed in metres per matcher step; the tunnel positioner carries it out.
  void handleTunnelEntry(const GpsPosition& position);

  // Guards the buffer and the segments below during buffering and matching.
  std::mutex& mutex() { return mutex_; }

  // Position around which the candidates were last buffered.
  GpsPosition bufferCentre;
  // World units.
  int32_t tileBoxHalfSize = 10000;
  // Metres.
  int32_t bufferRadius = 500;
  int32_t bufferMargin = 150;
  // The nearest candidate of the last matching, turned towards the course.
  SegmentForMatching closestSegment;
  // The segment of the last successful matching.
  SegmentForMatching matchedSegment;
  // The last matching succeeded, so the next one demands reachability from it.
  bool matchingCertain = false;

  // Recent matched positions, newest last, under historyMutex (the matcher appends).
  std::vector<MatchedPosition> matchHistory;
  std::mutex historyMutex;

 private:
  // The road tiles' candidates around the position into a new list; the tiles' answer.
  bool collectCandidates(const GpsPosition& position, std::vector<SegmentForMatching>& list,
                         BufferArea& area);
  // The line naming the segment matched on the route, with its piece in travel order.
  void logMatchedOnRoute() const;
  // The route follower's route mode, -1 without a route.
  int32_t routeMode() const;
  // Whether the route mode closes the candidate to the traveller.
  static bool closedToMode(const SegmentForMatching& candidate, int32_t mode);
  // Offers a tunnel candidate to the tunnel positioner when it points the way of the course
  // and one end of its matched piece lies ahead; true when offered.
  bool offerTunnelAhead(const SegmentForMatching& candidate, const GpsPosition& position,
                        bool routeMode);

  MapAccess* mapAccess_;
  RouteFollower& follower_;
  TunnelPositioner& tunnel_;
  std::mutex mutex_;
  BufferArea bufferArea_{0.0, 0.0, 0.0, 0.0};
  std::vector<SegmentForMatching> candidates_;
  // For each end node, the candidates that end there.
  NodeMap nodeMap_;
  // The last buffering missed a road tile: the next call buffers again.
  bool bufferIncomplete_ = false;
};

// The candidate orders: true when a comes before b. Closer: by distance alone. Better:
// by heading difference when the two differ by more than 90 degrees, else by a score
// weighing the heading the more the nearer their distances are.
bool closerCandidate(const SegmentForMatching& a, const SegmentForMatching& b);
bool betterCandidate(const SegmentForMatching& a, const SegmentForMatching& b);
