/*
 * Geometry on GpsPositions: great-circle distance, the bearing from one position to another, the
 * difference of two headings, and moving a position a distance along a bearing with its Mercator
 * place kept in step. Distance uses unit vectors on a sphere. The bearing and advance functions
 * use a local flat approximation with separate north-south and equator radii, and advanceBearing
 * gives back the bearing that advancedPosition moved along.
 */
#include "shared/vxcc/positioning/records/PositioningGeometry.h"

#include <algorithm>
#include <cmath>

#include "shared/vxcc/base/projection/Mercator.h"

namespace {

constexpr double kDegreesToRadians = 0.017453292519943295;
constexpr double kSphereRadiusMetres = 6372564.0;
constexpr double kBearingRadiusMetres = 6367444.0;
// The coarse factor of the bearing and the advance. Its inverse 57.2957795 is not exact (the
// product is 1 - 1.4e-9), so an advance converts back by dividing by this same factor: a
// position held still (distance 0) would otherwise creep south-west step by step.
constexpr double kCoarseRadians = 0.0174532925;
constexpr double kNorthSouthRadiusMetres = 6356752.0;
constexpr double kEquatorRadiusMetres = 6378137.0;

struct UnitVector {
  double x;
  double y;
  double z;
};

// The point on the unit sphere, so that distance follows from the chord between two such points.
UnitVector unitVector(const GpsPosition& position) {
  const double latitude = position.latitude * kDegreesToRadians;
  const double longitude = position.longitude * kDegreesToRadians;
  return {std::cos(latitude) * std::cos(longitude), std::cos(latitude) * std::sin(longitude),
          std::sin(latitude)};
}

// Wraps any heading into [0, 360): -30 gives 330 and 725 gives 5.
double intoCircle(double heading) {
  return heading - std::floor(heading / 360.0) * 360.0;
}

}  // namespace

double positionDistanceMetres(const GpsPosition& from, const GpsPosition& to) {
  const UnitVector a = unitVector(from);
  const UnitVector b = unitVector(to);
  // The chord between the unit vectors gives the central angle 2 * asin(chord / 2); the min keeps
  // a rounded chord above 2 inside asin's domain. Example: opposite points give chord 2, an angle
  // of pi and about 20 020 km.
  const double chord =
      std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
  return 2.0 * kSphereRadiusMetres * std::asin(std::min(chord / 2.0, 1.0));
}

double movementBearing(const GpsPosition& from, const GpsPosition& to) {
  const double north = (to.latitude - from.latitude) * kCoarseRadians * kBearingRadiusMetres;
  const double east = (to.longitude - from.longitude) * kCoarseRadians *
                      std::cos(from.latitude * kCoarseRadians) * kBearingRadiusMetres;
  const double r = std::sqrt(north * north + east * east);
  // A position that has not moved gets bearing 0 rather than a division by zero.
  if (r == 0.0) {
    return 0.0;
  }
  // The acute angle off east-west, rounded to whole degrees, becomes a compass bearing by
  // quadrant. Example: north 1, east 1 gives a = 45 and bearing 45; north -1, east -1 gives 270 -
  // 45 = 225.
  const double a = std::round(std::asin(std::clamp(std::fabs(north) / r, -1.0, 1.0)) * 57.2957795);
  if (north >= 0 && east >= 0) {
    return 90.0 - a;
  }
  if (north < 0 && east >= 0) {
    return 90.0 + a;
  }
  if (north < 0) {
    return 270.0 - a;
  }
  return 270.0 + a;
}

double headingDifference(double a, double b) {
  // Example: 350 and 10 are 340 apart numerically but 20 apart on the circle, and 20 is returned.
  const double difference = std::fabs(intoCircle(a) - intoCircle(b));
  return difference > 180.0 ? 360.0 - difference : difference;
}

void placeAt(GpsPosition& position, double latitude, double longitude) {
  position.latitude = latitude;
  position.longitude = longitude;
  const vec2<double> mercator = gpsToMercator(longitude, latitude);
  position.x = static_cast<int32_t>(mercator.x);
  position.y = static_cast<int32_t>(mercator.y);
}

GpsPosition advancedPosition(const GpsPosition& from, double distanceMetres,
                             double bearingDegrees) {
  const double h = bearingDegrees * kCoarseRadians;
  const double latitude = from.latitude * kCoarseRadians;
  // Only the move is converted back to degrees, so that a distance of 0 leaves the place
  // exactly as it was.
  const double north = distanceMetres * std::cos(h) / kNorthSouthRadiusMetres / kCoarseRadians;
  const double east =
      distanceMetres * std::sin(h) / (std::cos(latitude) * kEquatorRadiusMetres) / kCoarseRadians;
  GpsPosition moved = from;
  // placeAt recomputes x and y, so the moved position's Mercator place matches its new latitude
  // and longitude.
  placeAt(moved, from.latitude + north, from.longitude + east);
  return moved;
}

double advanceBearing(const GpsPosition& from, const GpsPosition& to) {
  const double north = (to.latitude - from.latitude) * kNorthSouthRadiusMetres;
  const double east = (to.longitude - from.longitude) * std::cos(from.latitude * kCoarseRadians) *
                      kEquatorRadiusMetres;
  if (north == 0.0 && east == 0.0) {
    return 0.0;
  }
  // atan2 of east over north measures clockwise from north, which is the compass convention.
  return intoCircle(std::atan2(east, north) / kCoarseRadians);
}

bool isEmptyPosition(const GpsPosition& position) {
  // Latitude and longitude both within a millionth of a degree of 0 count as no position.
  return std::fabs(position.longitude) < 0.000001 && std::fabs(position.latitude) < 0.000001;
}
