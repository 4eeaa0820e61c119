/*
 * Shared behaviour of the position sources: the newest position is handed over and cleared under
 * positionLock, and every log operation checks loggingOn, loggingPaused and the logger under
 * loggingLock, so the host's start, pause and stop never race a write.
 */
#include "shared/vxcc/positioning/sources/Positioner.h"

#include "shared/vxcc/base/projection/Mercator.h"

GpsPosition takeSourcePosition(Positioner& source) {
  std::lock_guard guard(source.positionLock);
  // Copied before clearing, so the caller gets the stored position and the source keeps only the
  // cleared coordinates.
  GpsPosition taken = source.latest;
  source.latest.longitude = 0.0;
  source.latest.latitude = 0.0;
  source.latest.x = kMercatorEquatorY;
  source.latest.y = kMercatorEquatorY;
  return taken;
}

void Positioner::logPosition(const GpsPosition& position) {
  std::lock_guard guard(loggingLock);
  if (loggingOn && !loggingPaused && logger != nullptr) {
    logger->writePosition(position);
  }
}

bool Positioner::pauseLogging() {
  std::lock_guard guard(loggingLock);
  loggingPaused = true;
  return true;
}

bool Positioner::resumeLogging() {
  std::lock_guard guard(loggingLock);
  loggingPaused = false;
  if (logger != nullptr) {
    logger->newSegment();
  }
  return true;
}

bool Positioner::addLogWaypoint(const VXLogWaypoint& waypoint) {
  std::lock_guard guard(loggingLock);
  return loggingOn && logger->addWaypoint(waypoint);
}

bool Positioner::stopLogging() {
  std::lock_guard guard(loggingLock);
  if (!loggingOn) {
    return false;
  }
  loggingOn = false;
  loggingPaused = false;
  const bool closed = logger->close();
  logger.reset();
  return closed;
}
