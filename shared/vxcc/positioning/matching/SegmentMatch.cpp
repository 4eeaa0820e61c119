/*
 * Matches a fix to a road segment without the route. Candidates are filtered by tunnel, travel
 * mode, distance, heading and, while matching is certain, reachability from the previous segment;
 * the best survivor becomes matchedSegment. Either way the follower gets a reroute request with
 * the chosen or the closest segment. matchingCertain carries over between calls and decides
 * whether reachability applies.
 */
#include <algorithm>
#include <cfloat>
#include <vector>

#include "shared/vxcc/base/log/EngineLog.h"
#include "shared/vxcc/positioning/following/RouteFollower.h"
#include "shared/vxcc/positioning/matching/CandidateGeometry.h"
#include "shared/vxcc/positioning/matching/SegmentMatcher.h"
#include "shared/vxcc/positioning/records/PositioningGeometry.h"

int SegmentMatcher::matchSegment(IRouteReceiver* requester, const MatchedPosition& last,
                                 const GpsPosition& position) {
  engineLog(EngineLogModule::MapMatcher, "Obtaining the matching segment close to %f, %f",
            position.latitude, position.longitude);
  engineLog(EngineLogModule::MapMatcher, "Previous matched segment id is %d",
            matchedSegment.segmentIndex);
  std::lock_guard lock(mutex_);
  // Certainty is lost without a previous segment or after a jump longer than kCertainJumpMetres.
  if (matchedSegment.segmentIndex == -1) {
    matchingCertain = false;
  } else if (matchingCertain && positionDistanceMetres(last, position) > kCertainJumpMetres) {
    engineLog(EngineLogModule::MapMatcher, "Making matching uncertain due to distance");
    matchingCertain = false;
  }
  engineLog(EngineLogModule::MapMatcher, "Searching segments...");
  const int32_t mode = routeMode();
  const bool pedestrian = follower_.pedestrianRoute;
  const bool noCourse = position.course < 0.0;
  const int32_t previousId = segmentId(matchedSegment);
  std::vector<SegmentForMatching> accepted;
  double bestDistance = DBL_MAX;
  for (SegmentForMatching& candidate : candidates_) {
    if (offerTunnelAhead(candidate, position, false)) {
      candidate.kept = false;
      continue;
    }
    if (closedToMode(candidate, mode)) {
      continue;
    }
    // The closest candidate is tracked before the distance and heading filters, turned to face the
    // course, as the fallback for the reroute request: course 0 and heading 100 differ by 100, so
    // it is turned.
    if (static_cast<double>(candidate.distance) < bestDistance) {
      closestSegment = candidate;
      if (headingDifference(position.course, closestSegment.heading) >= 90.0) {
        turnAround(closestSegment);
      }
      bestDistance = candidate.distance;
    }
    if (candidate.distance > kMatchDistance) {
      candidate.kept = false;
      continue;
    }
    if (noCourse) {
      candidate.headingDifference = 0.0;
    } else {
      const double direct = headingDifference(position.course, candidate.heading);
      const double reverse = pedestrian || !candidate.oneWay ? 180.0 - direct : 360.0;
      const double difference = std::min(direct, reverse);
      // Candidates more than 45 degrees off in their better direction are dropped: course 90 and
      // heading 300 give direct 150 and reverse 30, kept and turned when two-way; one-way, 150
      // drops it.
      if (difference > 45.0) {
        candidate.kept = false;
        continue;
      }
      if (reverse < direct) {
        turnAround(candidate);
      }
      candidate.headingDifference = pedestrian ? 0.0 : difference;
    }
    if (matchingCertain && (candidate.tileId != matchedSegment.tileId ||
                            candidate.segmentIndex != matchedSegment.segmentIndex)) {
      // A candidate on another segment must connect to the previous one at its nodeB, or at its
      // nodeA when the previous is not one-way or the route is for pedestrians.
      bool reachable = isSegmentReachable(candidate, previousId, matchedSegment.nodeB);
      if (!reachable && (!matchedSegment.oneWay || pedestrian)) {
        reachable = isSegmentReachable(candidate, previousId, matchedSegment.nodeA);
      }
      if (!reachable) {
        candidate.kept = false;
        continue;
      }
    }
    accepted.push_back(candidate);
  }
  matchedSegment = SegmentForMatching();
  if (accepted.empty()) {
    engineLog(EngineLogModule::MapMatcher, "Closest segment");
    // With nothing accepted, matchedSegment stays reset and the reroute request gets the closest
    // segment instead.
    follower_.requestReroute(requester, position, closestSegment);
  } else {
    selectMatchedSegment(accepted, matchedSegment);
    vec2<double> start;
    vec2<double> end;
    if (pieceDegrees(matchedSegment, false, start, end)) {
      engineLog(EngineLogModule::MapMatcher, "Latest matched segment: %f %f -> %f %f", start.y,
                start.x, end.y, end.x);
    }
    follower_.requestReroute(requester, position, matchedSegment);
  }
  if (matchedSegment.segmentIndex == -1) {
    engineLog(EngineLogModule::MapMatcher, "ERROR: no matching segment...");
    matchingCertain = false;
    return 0;
  }
  matchingCertain = true;
  vec2<double> start;
  vec2<double> end;
  if (pieceDegrees(matchedSegment, false, start, end)) {
    engineLog(EngineLogModule::MapMatcher, "Matched segment is %d, point %d; (%f, %f)->(%f, %f)",
              matchedSegment.segmentIndex, matchedSegment.pointIndex, start.y, start.x, end.y,
              end.x);
  }
  return 1;
}
