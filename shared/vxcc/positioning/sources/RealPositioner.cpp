/*
 * Each reported fix replaces the newest position whether or not the source is selected; only a
 * selected source logs it.
 */
#include "shared/vxcc/positioning/sources/RealPositioner.h"

bool RealPositioner::reportPosition(double latitude, double longitude, double course, double speed,
                                    double accuracy) {
  const GpsPosition fix(latitude, longitude, course, speed, accuracy);
  {
    std::lock_guard guard(positionLock);
    latest = fix;
  }
  if (!active.load()) {
    return false;
  }
  logPosition(fix);
  return true;
}
