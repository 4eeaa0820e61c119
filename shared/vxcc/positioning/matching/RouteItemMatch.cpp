/*
 * Matches a fix against the followed route. Each buffered candidate the follower ties to a route
 * item becomes an on-route choice, and any candidate within reach may also become a free-drive
 * choice. The best of each is weighed against a nearby off-road leg, then against each other
 * within a speed-based corridor. The winner goes to the follower as the matched route item;
 * failure counts a route miss. Runs under the matcher's mutex and rewrites matchedSegment.
 */
#include <algorithm>
#include <cfloat>
#include <memory>
#include <shared_mutex>
#include <vector>

#include "shared/vxcc/base/log/EngineLog.h"
#include "shared/vxcc/base/numbers/SaturatingTruncate.h"
#include "shared/vxcc/base/projection/PolylineDistance.h"
#include "shared/vxcc/positioning/following/RouteFollower.h"
#include "shared/vxcc/positioning/matching/CandidateGeometry.h"
#include "shared/vxcc/positioning/matching/SegmentMatcher.h"
#include "shared/vxcc/positioning/records/PositioningGeometry.h"
#include "shared/vxcc/router/route/CRoute.h"

namespace {

bool isOffRoadWord(int32_t segmentWord) {
  return segmentWord == -1 || segmentWord == -2;
}

// A candidate's distance and half its heading difference.
double score(const SegmentForMatching& candidate) {
  return static_cast<double>(candidate.distance) + candidate.headingDifference * 0.5;
}

bool hasSegment(const SegmentForMatching& segment) {
  return segment.segmentIndex != -1;
}

bool isRoadType9or10(const SegmentForMatching& segment) {
  return segment.roadType == 9 || segment.roadType == 10;
}

// The off-road leg to weigh against the route items, when the route's item at the last
// matched position, or the one after it, is one.
std::shared_ptr<RouteItem> offRoadLegAfter(const CRoute& route, const MatchedPosition& last) {
  // Without a previous route item the search starts at the route's first item.
  const std::size_t at = last.routeItem ? last.routeItem->index : 0;
  std::shared_lock lock(route.lock);
  if (at >= route.items.size()) {
    return nullptr;
  }
  // The item at the last position is checked before the one after it.
  if (isOffRoadWord(route.items[at]->segDir)) {
    return route.items[at];
  }
  if (at + 1 < route.items.size() && isOffRoadWord(route.items[at + 1]->segDir)) {
    return route.items[at + 1];
  }
  return nullptr;
}

// The bearing, in whole degrees, of the item's piece nearest to the point; false when the
// item has no piece.
// The positions given only carry the piece's ends, for the bearing.
bool nearestPieceBearing(const RouteItem& item, MercatorPosition point, GpsPosition& from,
                         GpsPosition& to, double& bearing) {
  std::size_t piece = 0;
  float distance = 0.0f;
  // nearestPiece yields the index of the piece's first point; its next point closes the piece.
  if (!nearestPiece(point, item.points, piece, distance)) {
    return false;
  }
  setDegreesOf(from, item.points[piece]);
  setDegreesOf(to, item.points[piece + 1]);
  bearing = movementBearing(from, to);
  return true;
}

}  // namespace

int SegmentMatcher::matchRouteItem(const MatchedPosition& last, const GpsPosition& position,
                                   double speed, bool relaxed) {
  engineLog(EngineLogModule::MapMatcher,
            "Obtaining the matching route item close to %f, %f with heading %f", position.latitude,
            position.longitude, position.course);
  std::lock_guard lock(mutex_);
  const std::shared_ptr<CRoute>& route = follower_.route();
  const std::shared_ptr<RouteItem> leg = route ? offRoadLegAfter(*route, last) : nullptr;
  const int32_t mode = routeMode();
  const bool pedestrian = follower_.pedestrianRoute;
  const bool noCourse = position.course < 0.0;
  const MercatorPosition lastPoint{last.x, last.y};
  GpsPosition pieceFrom = position;
  GpsPosition pieceTo = position;
  std::vector<SegmentForMatching> onRoute;
  std::vector<SegmentForMatching> freeDrive;
  // Candidates are updated in place, so the kept flags and headings written here stay in the
  // buffer.
  for (SegmentForMatching& candidate : candidates_) {
    if (const std::shared_ptr<RouteItem> item =
            follower_.findRouteItem(position, candidate, relaxed, true)) {
      offerTunnelAhead(candidate, position, true);
      // A candidate too far from its route item is dropped from both lists, not only from the
      // on-route one.
      if (candidate.distance > kRouteItemDistance) {
        candidate.kept = false;
        continue;
      }
      double bearing = 0.0;
      // On the route the candidate's heading becomes the bearing of the item's piece nearest the
      // last matched point.
      if (nearestPieceBearing(*item, lastPoint, pieceFrom, pieceTo, bearing)) {
        candidate.heading = bearing;
      }
      candidate.headingDifference =
          pedestrian ? 0.0 : headingDifference(position.course, candidate.heading);
      onRoute.push_back(candidate);
    }
    // Every candidate, on-route ones included, goes on to the free-drive checks.
    if (candidate.distance > kMatchDistance) {
      candidate.kept = false;
      continue;
    }
    if (closedToMode(candidate, mode)) {
      continue;
    }
    if (noCourse) {
      candidate.headingDifference = 0.0;
    } else {
      const double direct = headingDifference(position.course, candidate.heading);
      // Except for pedestrians, a one-way candidate cannot be travelled backwards, since 360 never
      // wins. Course 10 and heading 170 give direct 160 and reverse 20, so a two-way candidate is
      // turned around with difference 20.
      const double reverse = pedestrian || !candidate.oneWay ? 180.0 - direct : 360.0;
      if (reverse < direct) {
        turnAround(candidate);
      }
      candidate.headingDifference = pedestrian ? 0.0 : std::min(direct, reverse);
    }
    candidate.kept = false;
    freeDrive.push_back(candidate);
  }
  matchedSegment = SegmentForMatching();
  if (!onRoute.empty()) {
    engineLog(EngineLogModule::MapMatcher, "Have navigation candidate");
    selectMatchedSegment(onRoute, matchedSegment);
  }
  SegmentForMatching freeBest;
  // A relaxed search weighs the route only.
  if (!relaxed && !freeDrive.empty()) {
    engineLog(EngineLogModule::MapMatcher, "Have freedrive candidate");
    selectMatchedSegment(freeDrive, freeBest);
  }
  std::size_t legPiece = 0;
  float legDistance = 0.0f;
  // The leg is scored like score(), distance plus half the heading difference, and must beat both
  // selected candidates.
  if (leg && nearestPiece({position.x, position.y}, leg->points, legPiece, legDistance)) {
    const auto legBearing =
        static_cast<float>(pieceBearing(leg->points[legPiece], leg->points[legPiece + 1]));
    const float legScore =
        legDistance + static_cast<float>(headingDifference(legBearing, position.course) * 0.5);
    if (legScore < score(matchedSegment) && legScore < score(freeBest)) {
      SegmentForMatching offRoad;
      offRoad.forward = true;
      offRoad.headingDifference = 180.0;
      follower_.setMatchedRouteItem(leg, offRoad);
      engineLog(EngineLogModule::MapMatcher, "We are offroad");
      // The matched segment stays as the selection left it, which may be none.
      logMatchedOnRoute();
      return 1;
    }
  }
  if (hasSegment(matchedSegment)) {
    // Pedestrians get a fixed corridor of 30; others get 35, or 55 on road types 9 and 10, plus
    // the speed, so speed 20 elsewhere gives 55.
    float corridor = 30.0f;
    if (!pedestrian) {
      double base = 35.0;
      if (isRoadType9or10(matchedSegment)) {
        base = 55.0;
        // On those road types a free-drive candidate of road level 4 or more is no rival.
        if (freeBest.roadLevel >= 4) {
          freeBest = SegmentForMatching();
        }
      }
      corridor = static_cast<float>(saturatingTruncate(base + speed));
    }
    const bool same = freeBest.tileId == matchedSegment.tileId &&
                      freeBest.segmentIndex == matchedSegment.segmentIndex &&
                      freeBest.pointIndex == matchedSegment.pointIndex;
    // The same piece with headings more than 90 degrees apart means the two chose opposite
    // directions along it.
    const bool opposite =
        same && headingDifference(freeBest.heading, matchedSegment.heading) > 90.0;
    bool freeBetter = false;
    // The free candidate must win even with the corridor added to its distance: route distance 20,
    // difference 10 against free distance 2, difference 0 and corridor 55 compare 57 with 25, so
    // the route stays.
    if (hasSegment(freeBest) && freeBest.headingDifference < 30.0) {
      SegmentForMatching penalised = freeBest;
      penalised.distance += corridor;
      freeBetter = pedestrian ? closerCandidate(penalised, matchedSegment)
                              : betterCandidate(penalised, matchedSegment);
    }
    // A free candidate on a lower road level also wins when under half as far and better aligned,
    // except road type 9 against a route on type 10.
    const bool freeLower = freeBest.roadLevel < matchedSegment.roadLevel &&
                           freeBest.distance < matchedSegment.distance / 2 &&
                           freeBest.headingDifference < matchedSegment.headingDifference &&
                           !(freeBest.roadType == 9 && matchedSegment.roadType == 10);
    engineLog(EngineLogModule::MapMatcher, "Route item conditions: %d %d %d",
              matchedSegment.headingDifference < 120.0 && !freeBetter, !hasSegment(freeBest),
              same && !opposite);
    // The route item is kept when it is aligned and no free candidate wins, when there is no free
    // candidate, or when both chose the same piece the same way.
    if ((matchedSegment.headingDifference < 120.0 && !freeBetter && !freeLower) ||
        !hasSegment(freeBest) || (same && !opposite)) {
      // The item is looked up again for the selected candidate; if the follower has none, no
      // segment is matched.
      follower_.setMatchedRouteItem(
          follower_.findRouteItem(position, matchedSegment, relaxed, true), matchedSegment);
      if (!follower_.matchedRouteItem()) {
        matchedSegment = SegmentForMatching();
      }
    } else {
      engineLog(EngineLogModule::MapMatcher,
                "Corridor distance exceeded or segment matched backwards");
      matchedSegment = SegmentForMatching();
    }
  }
  if (!hasSegment(matchedSegment)) {
    engineLog(EngineLogModule::MapMatcher, "ERROR: no matching route item...");
    follower_.countRouteMiss(false);
    return 0;
  }
  logMatchedOnRoute();
  return 1;
}

void SegmentMatcher::logMatchedOnRoute() const {
  vec2<double> from;
  vec2<double> to;
  // An off-road leg leaves no piece to describe.
  if (!pieceDegrees(matchedSegment, true, from, to)) {
    engineLog(EngineLogModule::MapMatcher, "Matched segment on route is %d, point %d, direction %d",
              matchedSegment.segmentIndex, matchedSegment.pointIndex, matchedSegment.forward);
    return;
  }
  engineLog(EngineLogModule::MapMatcher,
            "Matched segment on route is %d, point %d, direction %d; (%f, %f)->(%f, %f)",
            matchedSegment.segmentIndex, matchedSegment.pointIndex, matchedSegment.forward, from.y,
            from.x, to.y, to.x);
}
