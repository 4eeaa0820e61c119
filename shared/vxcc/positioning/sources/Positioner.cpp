#include "shared/vxcc/positioning/sources/Positioner.h"

#include "shared/vxcc/base/projection/Mercator.h"

GpsPosition takeSourcePosition(Positioner& source) {
  std::lock_guard guard(source.positionLock);
  GpsPosition taken = source.latest;
  source.latest.longitude = 0.0;
  source.latest.latitude = 0.0;
  source.latest.x = kMercatorEquatorY;
  source.latest.y = kMercatorEquatorY;
  return taken;
}

void Positioner::logPosition(const GpsPosition& position) {
  if (loggingOn && !loggingPaused && logger != nullptr) {
    logger->writePosition(position);
  }
}
