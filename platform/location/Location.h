#pragma once

namespace platform {

// A position in degrees.
struct Location {
  double latitude = 0;
  double longitude = 0;

  bool operator==(const Location&) const = default;

  // Great-circle distance in metres: the haversine formula on a sphere of radius
  // 6,371,008.8 m, in double precision. Every distance the application shows or
  // sorts by comes from here.
  double distanceFrom(const Location& other) const;
};

}  // namespace platform
