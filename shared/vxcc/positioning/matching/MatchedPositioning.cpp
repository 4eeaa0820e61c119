/*
 * Turns the matched candidate into a reported position. computePositioning snaps the raw fix onto
 * the matched piece, picks a course and copies the candidate's identity and the follower's route
 * item, under the matcher's mutex. isMovingBackwards compares a result with the last entry of
 * matchHistory, and applyLagCorrection moves a matched position through the follower and re-reads
 * its candidate from the buffer.
 */
#include <algorithm>
#include <shared_mutex>

#include "shared/vxcc/base/log/EngineLog.h"
#include "shared/vxcc/base/projection/Mercator.h"
#include "shared/vxcc/positioning/following/RouteFollower.h"
#include "shared/vxcc/positioning/matching/CandidateGeometry.h"
#include "shared/vxcc/positioning/matching/SegmentMatcher.h"
#include "shared/vxcc/positioning/records/PositioningGeometry.h"
#include "shared/vxcc/positioning/sources/TunnelPositioner.h"
#include "shared/vxcc/router/route/CRoute.h"

namespace {

constexpr int kTunnelMode = 3;
constexpr int kNavigationStartMode = 4;
// Metres: a shorter matched piece gives no course of its own.
constexpr double kShortPieceMetres = 5.0;

// The bearing of the route's first piece; false when the route has fewer than two points.
bool routeStartBearing(const CRoute& route, GpsPosition scratch, double& bearing) {
  std::shared_lock lock(route.lock);
  // Points are stored as flat x, y pairs, so two points take four values.
  if (route.mercatorPoints.size() < 4) {
    return false;
  }
  // scratch is taken by value and serves as the template for both ends, since only the degrees are
  // overwritten.
  GpsPosition start = scratch;
  setDegreesOf(start, {route.mercatorPoints[0], route.mercatorPoints[1]});
  setDegreesOf(scratch, {route.mercatorPoints[2], route.mercatorPoints[3]});
  bearing = movementBearing(start, scratch);
  return true;
}

}  // namespace

bool SegmentMatcher::computePositioning(const GpsPosition& raw, int mode, MatchedPosition& result) {
  std::lock_guard lock(mutex_);
  engineLog(EngineLogModule::MapMatcher, "Computing positioning");
  // In tunnel mode the tunnel positioner's segment replaces the one matched from fixes.
  if (mode == kTunnelMode) {
    matchedSegment = tunnel_.currentSegment;
  }
  if (matchedSegment.segmentIndex == -1 || matchedSegment.pointIndex < 0 ||
      static_cast<std::size_t>(matchedSegment.pointIndex) >= matchedSegment.points.size()) {
    return false;
  }
  const auto index = static_cast<std::size_t>(matchedSegment.pointIndex);
  const MercatorPosition from = matchedSegment.points[index];
  // Without a next point the piece has length 0.
  const MercatorPosition to =
      index + 1 < matchedSegment.points.size() ? matchedSegment.points[index + 1] : from;
  const double dx = static_cast<double>(to.x) - from.x;
  const double dy = static_cast<double>(to.y) - from.y;
  const double lengthSquared = dx * dx + dy * dy;
  double snappedX = from.x;
  double snappedY = from.y;
  if (lengthSquared > 0.0) {
    // t is the raw point's projection onto the piece, clamped to its ends: from (0,0), to (10,0)
    // and raw (4,3) give t 0.4 and (4,0); raw (15,2) gives t 1 and the end (10,0).
    const double t = std::clamp(
        ((raw.y - from.y) * dy + (raw.x - static_cast<double>(from.x)) * dx) / lengthSquared, 0.0,
        1.0);
    snappedX = static_cast<float>(from.x + dx * t);
    snappedY = static_cast<float>(from.y + dy * t);
  }
  const vec2<double> snapped = mercatorToGPS(snappedX, snappedY);
  placeAt(result, snapped.y, snapped.x);
  result.course = matchedSegment.heading;
  // At navigation start the route's first bearing replaces the candidate heading; otherwise a
  // piece shorter than kShortPieceMetres reuses the course of the last history entry.
  if (mode == kNavigationStartMode) {
    double bearing = 0.0;
    if (const std::shared_ptr<CRoute>& route = follower_.route();
        route && routeStartBearing(*route, raw, bearing)) {
      result.course = bearing;
    }
  } else if (!matchHistory.empty() &&
             greatCircleMetres(from.x, from.y, to.x, to.y) < kShortPieceMetres) {
    result.course = matchHistory.back().course;
  }
  result.segmentIndex = matchedSegment.segmentIndex;
  result.tileId = matchedSegment.tileId;
  result.forward = matchedSegment.forward ? 1 : 0;
  result.advanced = true;
  result.routeItem = follower_.matchedRouteItem();
  result.accuracy = raw.accuracy;
  return true;
}

bool SegmentMatcher::isMovingBackwards(const GpsPosition& raw,
                                       const MatchedPosition& matched) const {
  if (matchHistory.empty()) {
    return false;
  }
  // Backwards means the step from the previous position points more than 90 degrees away from the
  // matched course while the raw course still lies within 120 degrees of it.
  const double towards = movementBearing(matchHistory.back(), matched);
  return headingDifference(matched.course, towards) > 90.0 &&
         headingDifference(matched.course, raw.course) < 120.0;
}

void SegmentMatcher::applyLagCorrection(MatchedPosition& matched, double speed) {
  MatchedPosition corrected = matched;
  // The correction works on a copy, so matched stays untouched when no buffered candidate fits the
  // corrected route item.
  follower_.correctGpsLag(corrected, speed);
  SegmentForMatching found;
  if (!corrected.routeItem ||
      !findCandidate(corrected.routeItem->segDir >> 1, corrected.routeItem->tileId, found)) {
    return;
  }
  std::lock_guard lock(mutex_);
  matchedSegment = found;
  corrected.segmentIndex = found.segmentIndex;
  corrected.tileId = found.tileId;
  corrected.forward = matchedSegment.forward ? 1 : 0;
  matched = corrected;
}
