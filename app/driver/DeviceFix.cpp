/*
 * Builds a fix from the given coordinates that is 10 m accurate and stamped with the current time.
 */
#include "app/driver/DeviceFix.h"

#include <chrono>

#include "platform/location/Location.h"

namespace {

constexpr double kAccuracyMetres = 10;

}  // namespace

platform::Location deviceFix(double latitude, double longitude) {
  platform::Location fix;
  fix.latitude = latitude;
  fix.longitude = longitude;
  fix.horizontalAccuracy = kAccuracyMetres;
  // The time is in fractional seconds since the system clock's epoch, read at the moment of the
  // call.
  fix.timestamp =
      std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
  return fix;
}
