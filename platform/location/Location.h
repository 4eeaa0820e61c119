#pragma once

namespace platform {

// A position in degrees with what a device's fix says about it. Every value but the
// coordinate is negative when the fix has none; the altitude, which may lie below sea
// level, counts only while verticalAccuracy is not negative. A position built from two
// degrees alone (a spot, a city centre) therefore carries no fix values.
struct Location {
  double latitude = 0;
  double longitude = 0;
  // Metres.
  double horizontalAccuracy = -1;
  double verticalAccuracy = -1;
  // Metres above sea level.
  double altitude = 0;
  // Degrees clockwise from true north, [0, 360).
  double course = -1;
  // Metres per second.
  double speed = -1;
  // Seconds since 1970-01-01 UTC.
  double timestamp = -1;

  bool operator==(const Location&) const = default;

  // Great-circle distance in metres: the haversine formula on a sphere of radius
  // 6,371,008.8 m, in double precision. Every distance the application shows or
  // sorts by comes from here.
  double distanceFrom(const Location& other) const;
};

}  // namespace platform
