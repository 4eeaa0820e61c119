#include "shared/vxcc/interface/navigation/VXFcdInterface.h"

#include <cmath>
#include <limits>
#include <memory>

#include "shared/vxcc/base/log/VXApiLog.h"
#include "shared/vxcc/base/numbers/SaturatingTruncate.h"
#include "shared/vxcc/fcd/VXFcd.h"
#include "shared/vxcc/interface/navigation/VXRouteContext.h"
#include "shared/vxcc/interface/navigation/VXRouteQueryInterface.h"
#include "shared/vxcc/router/manager/RouteManager.h"
#include "shared/vxcc/router/route/CRoute.h"
#include "shared/vxcc/router/vocabulary/VXRouteInfo.h"

namespace {

// Double to float, saturating at the float range: converting a finite value beyond it is
// undefined. NaN and the infinities keep what they are.
float saturatingFloat(double value) {
  constexpr double kLargest = std::numeric_limits<float>::max();
  if (std::isfinite(value) && std::fabs(value) > kLargest) {
    return static_cast<float>(std::copysign(kLargest, value));
  }
  return static_cast<float>(value);
}

// Truncates toward zero to a multiple of 1 / parts. A decimal value the device meant as
// such a multiple may lie a rounding error below it (0.29 is 28.999... hundredths), so a
// scaled value within a millionth of a whole number is taken as that number.
float truncateToFraction(double value, double parts) {
  constexpr double kRoundingError = 1e-6;
  const double scaled = value * parts;
  const double nearest = std::round(scaled);
  const double whole = std::fabs(scaled - nearest) < kRoundingError ? nearest : std::trunc(scaled);
  return saturatingFloat(whole / parts);
}

}  // namespace

int fcdFollowedRouteMode() {
  RouteManager* manager = presentRouteManager();
  if (manager == nullptr) {
    return -1;
  }
  const std::shared_ptr<CRoute> route = manager->tryReadFollowableRoute();
  if (route == nullptr) {
    return -1;
  }
  VXRouteInfo info;
  VX_GetRouteInfo(route->uniqueId, info);
  return info.routeMode;
}

void FCD_Navigate(int mode) {
  vxApiLog("FCD_Navigate %d", mode);
  if (mode == 0) {
    VXFcd_StopTrip();
    return;
  }
  VXFcd_StartTrip(mode, fcdFollowedRouteMode(), nullptr);
}

VxFcd::Location fcdLocation(double longitude, double latitude, double course, double speed,
                            double horizontalAccuracy, double verticalAccuracy, double altitude) {
  VxFcd::Location location;
  location.latitude = saturatingFloat(latitude);
  location.longitude = saturatingFloat(longitude);
  location.horizontalAccuracy = saturatingTruncate(horizontalAccuracy);
  location.verticalAccuracy = saturatingTruncate(verticalAccuracy);
  location.altitude = truncateToFraction(altitude, 10.0);
  location.course = saturatingFloat(course);
  location.speed = truncateToFraction(speed, 100.0);
  return location;
}

VxFcd::BarometerData fcdBarometerData(double relativeAltitude) {
  VxFcd::BarometerData data;
  data.altitude = truncateToFraction(relativeAltitude, 10.0);
  return data;
}

void FCD_AddPosition(double longitude, double latitude, double course, double speed,
                     double horizontalAccuracy, double verticalAccuracy, double altitude) {
  vxApiLog("FCD_AddPosition");
  const VxFcd::Location location = fcdLocation(longitude, latitude, course, speed,
                                               horizontalAccuracy, verticalAccuracy, altitude);
  VXFcd_AddPosition(&location);
}

void FCD_AddBarometerData(double relativeAltitude) {
  vxApiLog("FCD_AddBarometerData");
  const VxFcd::BarometerData data = fcdBarometerData(relativeAltitude);
  VXFcd_AddBarometerData(&data);
}
