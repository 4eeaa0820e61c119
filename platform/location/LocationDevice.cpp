/*
 * Checks fixes and headings from simulated hardware and forwards them to LocationManager, which
 * queues them for each manager that wants them. A shared atomic switch stands for the user's
 * location-services setting and gates every delivery, failures included.
 */
#include "platform/location/LocationDevice.h"

#include <atomic>
#include <cmath>
#include <cstdio>

#include "platform/location/LocationManager.h"

namespace platform {
namespace {

std::atomic<bool> gServicesEnabled{true};

// Why a receiver could not have given this fix, or null.
const char* refusal(const Location& fix) {
  for (const double value :
       {fix.latitude, fix.longitude, fix.horizontalAccuracy, fix.verticalAccuracy, fix.altitude,
        fix.course, fix.speed, fix.timestamp}) {
    // The finite check comes first because NaN compares false with everything, so fabs(NaN) > 90
    // would let a NaN latitude through.
    if (!std::isfinite(value)) {
      return "a value is not finite";
    }
  }
  // The bounds are inclusive: a latitude of exactly -90 passes. The -1 used for missing values is
  // finite, so it passes too.
  if (std::fabs(fix.latitude) > 90) {
    return "latitude outside ±90";
  }
  if (std::fabs(fix.longitude) > 180) {
    return "longitude outside ±180";
  }
  return nullptr;
}

}  // namespace

bool LocationDevice::deliverFix(const Location& location) {
  if (const char* reason = refusal(location)) {
    std::fprintf(stderr, "LocationDevice: fix (%g, %g) refused: %s\n", location.latitude,
                 location.longitude, reason);
    return false;
  }
  // Checked after the fix is checked, so a malformed fix is logged even while services are off.
  if (!servicesEnabled()) {
    return false;
  }
  LocationManager::deliverFixToEveryManager(location);
  return true;
}

bool LocationDevice::deliverHeading(const Heading& heading) {
  for (const double value :
       {heading.magneticHeading, heading.trueHeading, heading.headingAccuracy}) {
    if (!std::isfinite(value)) {
      std::fprintf(stderr, "LocationDevice: heading (%g, %g, %g) refused: a value is not finite\n",
                   heading.magneticHeading, heading.trueHeading, heading.headingAccuracy);
      return false;
    }
  }
  if (!servicesEnabled()) {
    return false;
  }
  LocationManager::deliverHeadingToEveryManager(heading);
  return true;
}

// Failures carry no data to check and return no result; while services are off they are dropped
// silently.
void LocationDevice::deliverFailure(int code) {
  if (servicesEnabled()) {
    LocationManager::deliverFailureToEveryManager(code);
  }
}

void LocationDevice::setServicesEnabled(bool enabled) {
  gServicesEnabled = enabled;
}

bool LocationDevice::servicesEnabled() {
  return gServicesEnabled;
}

}  // namespace platform
