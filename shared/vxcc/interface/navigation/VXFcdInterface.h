#pragma once

#include "shared/vxcc/fcd/VxFcdSamples.h"

// The floating-car-data rows that the positioning functions forward to. They need no
// started engine: the floating-car-data module decides whether a collector takes them.

// Mode 0 stops the trip; any other mode starts one with the route mode of the followed
// route, -1 without a usable route.
void FCD_Navigate(int mode);
// The arguments of VX_ReportNewPosition, in its order: longitude, latitude, course, speed,
// horizontal accuracy, vertical accuracy, altitude.
void FCD_AddPosition(double longitude, double latitude, double course, double speed,
                     double horizontalAccuracy, double verticalAccuracy, double altitude);
void FCD_AddBarometerData(double relativeAltitude);

// The samples FCD_AddPosition and FCD_AddBarometerData hand on: altitudes truncated toward
// zero to tenths, the speed to hundredths, accuracies to whole metres.
VxFcd::Location fcdLocation(double longitude, double latitude, double course, double speed,
                            double horizontalAccuracy, double verticalAccuracy, double altitude);
VxFcd::BarometerData fcdBarometerData(double relativeAltitude);
// The route mode FCD_Navigate starts a trip with: that of the route navigation may follow,
// -1 without one.
int fcdFollowedRouteMode();
