/*
 * Simulates a drive along the polyline: start places the car at the first point, and each step
 * moves it by the speed along the current segment, carrying leftover distance into the following
 * segments. All simulation state changes under simLock, and each position is published under
 * positionLock for the matcher.
 */
#include "shared/vxcc/positioning/sources/RoutePositioner.h"

#include <chrono>

#include "shared/vxcc/base/log/EngineLog.h"
#include "shared/vxcc/base/projection/Mercator.h"
#include "shared/vxcc/positioning/records/PositioningGeometry.h"

namespace {

// Wall-clock microseconds since the epoch, used to stamp the car's position at every step.
int64_t microsecondsNow() {
  return std::chrono::duration_cast<std::chrono::microseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

GpsPosition pointAt(const std::vector<int32_t>& points, size_t index) {
  const vec2<double> degrees = mercatorToGPS(points[index], points[index + 1]);
  GpsPosition position;
  position.longitude = degrees.x;
  position.latitude = degrees.y;
  return position;
}

}  // namespace

void RoutePositioner::setPoints(const std::vector<int32_t>& newPoints) {
  std::lock_guard guard(simLock);
  // Skips the copy when the caller passes this source's own vector.
  if (&newPoints != &points) {
    points = newPoints;
  }
}

void RoutePositioner::setLatest(const GpsPosition& position) {
  // The matcher takes the position from another thread.
  std::lock_guard guard(positionLock);
  latest = position;
}

bool RoutePositioner::start() {
  std::lock_guard guard(simLock);
  if (!active) {
    return false;
  }
  // Cleared first so that a failed start leaves no simulation running.
  running = false;
  if (points.size() < 4) {
    return false;
  }
  segmentIndex = 0;
  enterSegment();
  running = true;
  return true;
}

bool RoutePositioner::stop() {
  std::lock_guard guard(simLock);
  if (!active || !running) {
    return false;
  }
  running = false;
  return true;
}

// Needs segmentIndex + 3 inside the polyline; the segment's start is published but not logged,
// since only advances are logged.
void RoutePositioner::enterSegment() {
  const GpsPosition from = pointAt(points, static_cast<size_t>(segmentIndex));
  const GpsPosition to = pointAt(points, static_cast<size_t>(segmentIndex) + 2);
  engineLog(EngineLogModule::MapMatcher, "Route Positioner current segment: %f %f -> %f %f",
            from.latitude, from.longitude, to.latitude, to.longitude);
  travelled = 0.0;
  remaining = positionDistanceMetres(from, to);
  heading = movementBearing(from, to);
  GpsPosition start;
  placeAt(start, from.latitude, from.longitude);
  start.course = heading;
  start.speed = speed;
  start.accuracy = 0.0;
  lastEmitted = start;
  setLatest(start);
}

void RoutePositioner::advance(double distance) {
  const GpsPosition moved = advancedPosition(lastEmitted, distance, heading);
  lastEmitted = moved;
  setLatest(moved);
  logPosition(moved);
}

void RoutePositioner::step() {
  std::lock_guard guard(simLock);
  if (!active || !running) {
    return;
  }
  // The time is refreshed and published even when the car does not move on this step.
  lastEmitted.time = microsecondsNow();
  setLatest(lastEmitted);
  if (speed < remaining) {
    remaining -= speed;
    travelled += speed;
    advance(speed);
    return;
  }
  // The last index at which a whole segment still starts. Example: speed 5 with 3 m left gives
  // used 3; a next segment of 10 m gets over 2 and keeps 8 m, while a 1 m one is passed, making
  // used 4.
  const auto last = static_cast<int64_t>(points.size()) - 4;
  double used = remaining;
  segmentIndex += 2;
  while (segmentIndex <= last) {
    enterSegment();
    const double over = speed - used;
    if (remaining > over) {
      travelled = over;
      remaining -= over;
      advance(over);
      return;
    }
    used += remaining;
    segmentIndex += 2;
  }
}

bool RoutePositioner::changeSpeed(double newSpeed) {
  // Callers hold simLock; a speed of 5 decreased by 8 is stored as 0.
  speed = newSpeed < 0.0 ? 0.0 : newSpeed;
  return true;
}

bool RoutePositioner::increaseSpeed(int32_t step) {
  if (!active) {
    return false;
  }
  std::lock_guard guard(simLock);
  return changeSpeed(speed + step);
}

bool RoutePositioner::decreaseSpeed(int32_t step) {
  if (!active) {
    return false;
  }
  std::lock_guard guard(simLock);
  return changeSpeed(speed - step);
}

bool RoutePositioner::setSpeed(int32_t newSpeed) {
  if (!active) {
    return false;
  }
  std::lock_guard guard(simLock);
  return changeSpeed(newSpeed);
}

double RoutePositioner::currentSpeed() {
  std::lock_guard guard(simLock);
  return speed;
}
