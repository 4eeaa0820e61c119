/*
 * Hands each device fix first to floating-car data, untouched, and then to the matcher's real
 * positioner after cleaning it. Headings and loss of position go to the matcher only, and
 * barometer readings only to floating-car data. The query functions read the matcher's state.
 * Without the matcher they return 0, the same value VX_GetGpsAccuracy gives before the first fix.
 */
#include "shared/vxcc/interface/navigation/VXPositionReportInterface.h"

#include <cmath>

#include "shared/vxcc/base/log/VXApiLog.h"
#include "shared/vxcc/interface/engine/VXLiveObjects.h"
#include "shared/vxcc/interface/navigation/VXFcdInterface.h"
#include "shared/vxcc/positioning/MapMatcher.h"
#include "shared/vxcc/positioning/records/GpsPosition.h"

namespace {

// A course as the matcher reads it: -1 (none) for one that is no number, else within [0, 360).
double courseInTurn(double course) {
  // Non-finite courses become -1 here, and -1 passes through as "none".
  course = finiteOrNone(course);
  if (course == -1.0) {
    return course;
  }
  const double turned = std::fmod(course, 360.0);
  // std::fmod keeps the sign of the dividend, hence the added 360: -90 gives 270, 450 gives 90,
  // and -2 gives 358.
  return turned < 0.0 ? turned + 360.0 : turned;
}

}  // namespace

bool VX_ReportNewPosition(double longitude, double latitude, double course, double speed,
                          double horizontalAccuracy, double verticalAccuracy, double altitude) {
  vxApiLog("VX_ReportNewPosition %g %g %g %g %g %g %g", longitude, latitude, course, speed,
           horizontalAccuracy, verticalAccuracy, altitude);
  // Runs before the matcher and globe checks, so floating-car data gets every fix, even one that
  // is refused below. fcdLocation does its own truncation.
  FCD_AddPosition(longitude, latitude, course, speed, horizontalAccuracy, verticalAccuracy,
                  altitude);
  MapMatcher* matcher = presentMatcher();
  // A place off the globe has no Mercator point: converting it would be undefined.
  if (matcher == nullptr || !isOnGlobe(latitude, longitude)) {
    return false;
  }
  // Altitude and vertical accuracy are not passed on; only floating-car data uses them.
  return matcher->realPositioner().reportPosition(latitude, longitude, courseInTurn(course),
                                                  finiteOrNone(speed),
                                                  finiteOrNone(horizontalAccuracy));
}

bool VX_ReportNewHeading(double heading) {
  vxApiLog("VX_ReportNewHeading %g", heading);
  MapMatcher* matcher = presentMatcher();
  return matcher != nullptr && matcher->reportNewHeading(heading);
}

bool VX_ReportBarometerData(double relativeAltitude) {
  vxApiLog("VX_ReportBarometerData %g", relativeAltitude);
  FCD_AddBarometerData(relativeAltitude);
  // True whether or not the matcher is up.
  return true;
}

void VX_ReportLocationUnknown() {
  vxApiLog("VX_ReportLocationUnknown");
  if (MapMatcher* matcher = presentMatcher()) {
    // Does nothing without the matcher.
    matcher->fixFilter().reportLocationUnknown();
  }
}

bool VX_GetCurrentPosition(int matched, double position[3]) {
  vxApiLog("VX_GetCurrentPosition %d", matched);
  MapMatcher* matcher = presentMatcher();
  if (matcher == nullptr || position == nullptr) {
    return false;
  }
  // Only exactly 1 asks for the matched position; 2 or any other value returns the raw one.
  const GpsPosition current = matcher->getCurrentPosition(matched == 1);
  position[0] = current.latitude;
  position[1] = current.longitude;
  position[2] = current.course;
  return true;
}

double VX_GetCurrentSpeed() {
  vxApiLog("VX_GetCurrentSpeed");
  MapMatcher* matcher = presentMatcher();
  return matcher != nullptr ? matcher->getCurrentSpeed() : 0.0;
}

int VX_GetGpsAccuracy() {
  vxApiLog("VX_GetGpsAccuracy");
  MapMatcher* matcher = presentMatcher();
  return matcher != nullptr ? matcher->getGpsAccuracy() : 0;
}
