/*
 * Dead-reckons the car through a tunnel along a map segment. While handling is on, the matcher
 * offers drivable candidates, the nearest under 500 m kept separately for route and free driving,
 * and good fixes drop candidates behind or out of reach. enterTunnel takes a candidate, puts the
 * car at its current piece and turns handling off; each step then moves stepDistance along the
 * pieces and appends to the trail, until the segment ends or exitTunnel resets everything and
 * turns handling back on.
 */
#include "shared/vxcc/positioning/sources/TunnelPositioner.h"

#include <cmath>

#include "shared/vxcc/base/callbacks/VXCallbackRegistry.h"
#include "shared/vxcc/base/log/EngineLog.h"
#include "shared/vxcc/base/projection/Mercator.h"
#include "shared/vxcc/positioning/records/PositioningGeometry.h"

namespace {

// The best distance while no candidate is kept: an offer must be nearer than 500 to be saved.
constexpr double kNoCandidateDistance = 500.0;
// A saved candidate farther than this from a good fix is dropped; route candidates are kept up to
// 1500.
constexpr double kFreeCandidateReach = 1000.0;
constexpr double kRouteCandidateReach = 1500.0;
constexpr double kMinimumStepDistance = 5.0;
// The accuracy that marks a position as dead-reckoned.
constexpr double kDeadReckonedAccuracy = 666.0;
// Once the trail reaches 51 positions the oldest 25 go, leaving 26.
constexpr std::size_t kTrailOverflow = 51;
constexpr std::size_t kTrailDrop = 25;

// A segment that can be driven: it names a segment and has at least one piece.
bool isDrivable(const SegmentForMatching& segment) {
  return segment.tileId != -1 && segment.segmentIndex != -1 && segment.points.size() >= 2;
}

GpsPosition pointPosition(const SegmentForMatching& segment, std::size_t index) {
  const MercatorPosition point = segment.points[index];
  const vec2<double> degrees = mercatorToGPS(point.x, point.y);
  GpsPosition position;
  position.longitude = degrees.x;
  position.latitude = degrees.y;
  return position;
}

// The candidate's nearest piece lies behind the car (both its ends more than a right angle
// off the course) or too far away.
bool candidatePassed(SegmentForMatching& candidate, const GpsPosition& fix, double reach) {
  // Runs on the saved candidate itself, so what matchPosition leaves in its pointIndex and
  // distance stays with it when it is kept.
  candidate.matchPosition({fix.x, fix.y}, fix.course);
  const auto index = static_cast<std::size_t>(candidate.pointIndex);
  const double toStart = movementBearing(fix, pointPosition(candidate, index));
  const double toEnd = movementBearing(fix, pointPosition(candidate, index + 1));
  // Example: course 0 with the piece's ends at bearings 180 and 120 is behind; an end at 45 is
  // not.
  const bool behind = headingDifference(toStart, fix.course) >= 90.0 &&
                      headingDifference(toEnd, fix.course) >= 90.0;
  return behind || candidate.distance > reach;
}

}  // namespace

void TunnelPositioner::offerCandidate(const SegmentForMatching& candidate, bool routeMode) {
  // Offers are ignored while handling is off, as it is during a tunnel drive.
  if (!tunnelHandlingOn || !isDrivable(candidate)) {
    return;
  }
  std::lock_guard guard(candidateMutex);
  if (routeMode) {
    // Strictly nearer only, so an offer at an equal distance keeps the earlier candidate.
    if (candidate.distance < bestRouteDistance) {
      engineLog(EngineLogModule::MapMatcher, "Saving route tunnel\n");
      bestRouteDistance = candidate.distance;
      bestRouteCandidate = candidate;
    }
  } else if (candidate.distance < bestFreeDistance) {
    engineLog(EngineLogModule::MapMatcher, "Saving free tunnel\n");
    bestFreeDistance = candidate.distance;
    bestFreeCandidate = candidate;
  }
}

void TunnelPositioner::setLastGoodPosition(const GpsPosition& fix) {
  std::lock_guard guard(candidateMutex);
  if (isDrivable(bestFreeCandidate) &&
      candidatePassed(bestFreeCandidate, fix, kFreeCandidateReach)) {
    engineLog(EngineLogModule::MapMatcher, "distance to free tunnel was %f\n",
              static_cast<double>(bestFreeCandidate.distance));
    bestFreeCandidate = SegmentForMatching();
    bestFreeDistance = kNoCandidateDistance;
  }
  if (isDrivable(bestRouteCandidate) &&
      candidatePassed(bestRouteCandidate, fix, kRouteCandidateReach)) {
    engineLog(EngineLogModule::MapMatcher, "distance to route tunnel was %f\n",
              static_cast<double>(bestRouteCandidate.distance));
    bestRouteCandidate = SegmentForMatching();
    bestRouteDistance = kNoCandidateDistance;
  }
}

bool TunnelPositioner::enterTunnel(double speedPerStep, bool routeMode) {
  {
    std::lock_guard guard(candidateMutex);
    // Copied under the lock so that later offers or drops do not change the segment being driven.
    currentSegment = routeMode ? bestRouteCandidate : bestFreeCandidate;
  }
  if (!tunnelHandlingOn || !isDrivable(currentSegment)) {
    return false;
  }
  const auto lastPiece = static_cast<int32_t>(currentSegment.points.size()) - 2;
  // An index out of range restarts at the first piece going forward or the last going backward:
  // with 5 points lastPiece is 3.
  if (currentSegment.pointIndex < 0 || currentSegment.pointIndex > lastPiece) {
    currentSegment.pointIndex = currentSegment.forward ? 0 : lastPiece;
  }
  initSubsegment();
  {
    std::lock_guard guard(positionLock);
    placeAt(latest, subsegmentStart.y, subsegmentStart.x);
    latest.course = subsegmentBearing;
    latest.speed = speedPerStep;
    latest.accuracy = kDeadReckonedAccuracy;
  }
  // Example: a speed of 3 or NaN gives 5 metres per step, 12 gives 12.
  stepDistance = std::isfinite(speedPerStep) && speedPerStep > kMinimumStepDistance
                     ? speedPerStep
                     : kMinimumStepDistance;
  tunnelHandlingOn = false;
  {
    // Each step continues from the trail's newest position, so a trail left from an
    // earlier tunnel would move the car back there.
    std::lock_guard guard(trailMutex);
    trail.clear();
  }
  // Only the transition into a tunnel is reported: entering again after a segment ran out, while
  // still active, sends no second callback.
  if (!tunnelActive) {
    engineLog(EngineLogModule::MapMatcher, "Entered tunnel callback");
    VXCallbackRegistry::instance().invoke<VXTunnelStateCallback>(kTunnelStateSlot, 1);
  }
  tunnelActive = true;
  engineLog(EngineLogModule::MapMatcher, "Entered tunnel");
  return true;
}

void TunnelPositioner::initSubsegment() {
  const auto index = static_cast<std::size_t>(currentSegment.pointIndex);
  const std::size_t from = currentSegment.forward ? index : index + 1;
  const std::size_t to = currentSegment.forward ? index + 1 : index;
  const GpsPosition start = pointPosition(currentSegment, from);
  const GpsPosition end = pointPosition(currentSegment, to);
  subsegmentStart = {start.longitude, start.latitude};
  subsegmentEnd = {end.longitude, end.latitude};
  subsegmentBearing = movementBearing(start, end);
  currentSegment.heading = subsegmentBearing;
  subsegmentLength = positionDistanceMetres(start, end);
  engineLog(EngineLogModule::MapMatcher, "Init segment (%f, %f) -> (%f, %f), len %f, heading %f",
            start.latitude, start.longitude, end.latitude, end.longitude, subsegmentLength,
            subsegmentBearing);
}

void TunnelPositioner::step() {
  if (!tunnelActive || tunnelHandlingOn) {
    return;
  }
  engineLog(EngineLogModule::MapMatcher, "\nTunnel iteration");
  // Lock order is positionLock, then trailMutex, also inside appendToTrail.
  std::lock_guard guard(positionLock);
  {
    // The matcher has taken `latest` since the last step.
    std::lock_guard trailGuard(trailMutex);
    if (!trail.empty()) {
      // The trail's newest entry is where the car is; without it the step would start from
      // whatever `latest` now holds.
      latest = trail.back();
    }
  }
  // The copies keep latest's other fields and take only the piece ends' coordinates.
  GpsPosition start = latest;
  placeAt(start, subsegmentStart.y, subsegmentStart.x);
  GpsPosition end = latest;
  placeAt(end, subsegmentEnd.y, subsegmentEnd.x);
  bool onSamePiece = false;
  // Example: on a 100 m piece with a 5 m step, the car advances while less than 95 m from the
  // start; at 96 m it leaves the piece.
  if (subsegmentLength > positionDistanceMetres(start, latest) + stepDistance) {
    // On the piece's own unrounded bearing: its whole degrees would stray from a long piece
    // by metres.
    const GpsPosition next = advancedPosition(latest, stepDistance, advanceBearing(start, end));
    // The step is taken only while the end is at least a step away from the car.
    if (positionDistanceMetres(latest, end) >= positionDistanceMetres(latest, next)) {
      engineLog(EngineLogModule::MapMatcher,
                "Setting new position on the same subsegment: heading %f, seg %d, pt %d",
                subsegmentBearing, currentSegment.segmentIndex, currentSegment.pointIndex);
      latest = next;
      onSamePiece = true;
    }
  }
  double course = subsegmentBearing;
  if (!onSamePiece) {
    engineLog(EngineLogModule::MapMatcher,
              "Setting new position at the end of the subsegment(segment %d, pt %d)",
              currentSegment.segmentIndex, currentSegment.pointIndex);
    const auto pointCount = static_cast<int32_t>(currentSegment.points.size());
    bool furtherPiece = false;
    // Example with 4 points going forward: index 1 moves to 2, the last piece; index 2 has no
    // further piece.
    if (currentSegment.forward && currentSegment.pointIndex + 2 < pointCount) {
      ++currentSegment.pointIndex;
      furtherPiece = true;
    } else if (!currentSegment.forward && currentSegment.pointIndex >= 1) {
      --currentSegment.pointIndex;
      furtherPiece = true;
    }
    if (furtherPiece) {
      initSubsegment();
      placeAt(start, subsegmentStart.y, subsegmentStart.x);
      placeAt(end, subsegmentEnd.y, subsegmentEnd.x);
      // The new piece starts afresh: the car is put one step past its start and the unused rest of
      // the old piece is dropped.
      latest = advancedPosition(start, stepDistance, advanceBearing(start, end));
      course = subsegmentBearing;
    } else {
      latest = end;
      engineLog(EngineLogModule::MapMatcher, "\tno more points on segment %d, latest point %d",
                currentSegment.segmentIndex, currentSegment.pointIndex);
      // Handling goes back on while tunnelActive stays true, so steps stop and no exit callback is
      // sent until exitTunnel.
      tunnelHandlingOn = true;
      // The course stays the last piece's: the reset forgets the piece.
      reset();
    }
  }
  latest.course = course;
  appendToTrail(latest);
  engineLog(EngineLogModule::MapMatcher,
            "Tunnel position %f, %f speed:%f course:%f accuracy:%f timestamp:%ld\n",
            latest.latitude, latest.longitude, latest.speed, latest.course, latest.accuracy,
            static_cast<long>(latest.time / 1000000));
}

void TunnelPositioner::appendToTrail(const GpsPosition& position) {
  std::lock_guard guard(trailMutex);
  trail.push_back(position);
  if (trail.size() >= kTrailOverflow) {
    trail.erase(trail.begin(), trail.begin() + kTrailDrop);
  }
}

bool TunnelPositioner::exitTunnel() {
  // The exit callback is sent only when a tunnel was active; the reset runs in any case and the
  // answer is always true.
  if (tunnelActive) {
    engineLog(EngineLogModule::MapMatcher, "Exited tunnel callback");
    VXCallbackRegistry::instance().invoke<VXTunnelStateCallback>(kTunnelStateSlot, 0);
  }
  tunnelHandlingOn = true;
  tunnelActive = false;
  currentSegment = SegmentForMatching();
  reset();
  engineLog(EngineLogModule::MapMatcher, "Exited tunnel");
  return true;
}

void TunnelPositioner::getTunnelSegment(SegmentForMatching& out, bool routeMode) {
  engineLog(EngineLogModule::MapMatcher, "Get tunnel in %s mode",
            routeMode ? "ROUTE" : "NON-ROUTE");
  std::lock_guard guard(candidateMutex);
  out = routeMode ? bestRouteCandidate : bestFreeCandidate;
}

// Afterwards no candidate is kept, and a step distance of 0 remains until the next enterTunnel
// sets it.
void TunnelPositioner::reset() {
  engineLog(EngineLogModule::MapMatcher, "Resetting tunnel positioner");
  {
    std::lock_guard guard(candidateMutex);
    bestFreeDistance = kNoCandidateDistance;
    bestRouteDistance = kNoCandidateDistance;
    bestFreeCandidate = SegmentForMatching();
    bestRouteCandidate = SegmentForMatching();
  }
  subsegmentStart = {0.0, 0.0};
  subsegmentEnd = {0.0, 0.0};
  subsegmentBearing = 0.0;
  subsegmentLength = 0.0;
  stepDistance = 0.0;
}

// Answers a copy, so the caller's vector does not change as later steps append.
std::vector<GpsPosition> TunnelPositioner::copyTrail() {
  std::lock_guard guard(trailMutex);
  return trail;
}
