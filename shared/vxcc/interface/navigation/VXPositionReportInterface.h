#pragma once

// The device's fixes, compass headings and barometer readings into positioning and the
// current position out. Each writes its API line first; without the matcher each answers 0
// (false) and changes nothing, but fixes and barometer readings still reach floating-car data.

// A fix: degrees, degrees, degrees clockwise from north, metres per second, then horizontal
// and vertical accuracy and altitude in metres; negative values where the device has none.
// The real source keeps it; answers whether the real source is the selected one. A place
// off the globe (not finite, or beyond ±90, ±180) is refused: false. A course, speed or
// accuracy that is not finite reads as -1 (none); any other course but -1 is brought into
// [0, 360).
bool VX_ReportNewPosition(double longitude, double latitude, double course, double speed,
                          double horizontalAccuracy, double verticalAccuracy, double altitude);
// A compass heading in degrees, 0 to 360; any other value (not finite, -1 for none) is
// refused: false, the heading kept unchanged.
bool VX_ReportNewHeading(double heading);
// A barometric altitude relative to the first reading, in metres, for floating-car data.
// Always true.
bool VX_ReportBarometerData(double relativeAltitude);
// The device lost its position: the GPS accuracy drops to poor (1) and is reported so.
void VX_ReportLocationUnknown();
// Latitude, longitude and course of the matched position (`matched` 1, once matching placed
// one and outside real-GPS navigation) or of the raw one; false for a null `position`.
bool VX_GetCurrentPosition(int matched, double position[3]);
// The filtered speed in metres per second.
double VX_GetCurrentSpeed();
// 0 before the first fix, then 1 poor, 2 medium, 3 good.
int VX_GetGpsAccuracy();
