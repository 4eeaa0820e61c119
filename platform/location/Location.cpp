/*
 * Computes great-circle distances between two positions with the haversine formula.
 */
#include "platform/location/Location.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace platform {
namespace {
constexpr double kEarthRadiusMetres = 6371008.8;
constexpr double radians(double degrees) {
  return degrees * std::numbers::pi / 180.0;
}
}  // namespace

double Location::distanceFrom(const Location& other) const {
  const double dLatitude = radians(other.latitude - latitude);
  const double dLongitude = radians(other.longitude - longitude);
  const double sinLatitude = std::sin(dLatitude / 2);
  const double sinLongitude = std::sin(dLongitude / 2);
  // One degree of latitude gives a = sin²(0.5°), so the result is about 111,195 m. A longitude
  // step of 359° gives the same a as 1°, since sin(179.5°) equals sin(0.5°).
  const double a = sinLatitude * sinLatitude + std::cos(radians(latitude)) *
                                                   std::cos(radians(other.latitude)) *
                                                   sinLongitude * sinLongitude;
  // Rounding can push a just past 1 for antipodal points.
  return 2 * kEarthRadiusMetres * std::asin(std::sqrt(std::clamp(a, 0.0, 1.0)));
}

}  // namespace platform
