#pragma once

#include <cstddef>
#include <cstdint>

#include "shared/vxcc/base/projection/Vec2.h"

// The engine's integer Mercator world: a square of 2^25 units on a side, x from
// longitude -180 eastward, y from the northern edge southward, the equator at
// y = 2^24. Every function here is pure and allocates nothing.
using MercatorPosition = vec2<int>;

inline constexpr int kMercatorWorldSize = 1 << 25;
inline constexpr int kMercatorEquatorY = 1 << 24;

// Longitude and latitude in degrees to Mercator x, y (unrounded). Latitudes are
// clamped to +-89.999 degrees.
vec2<double> gpsToMercator(double longitude, double latitude);

// Mercator x, y to longitude (x) and latitude (y) in degrees.
vec2<double> mercatorToGPS(double x, double y);

// The great-circle distance in metres between two Mercator points (unrounded), on a
// sphere of radius 6,372,564 m.
double greatCircleMetres(double x1, double y1, double x2, double y2);
// The same between two longitude, latitude points in degrees.
double greatCircleMetresOfDegrees(double longitude1, double latitude1, double longitude2,
                                  double latitude2);

// The squared ground distance in square metres (40,000 km round the equator),
// truncated. Wide enough for any two points of the world; callers compare it.
std::int64_t squaredGroundDistance(MercatorPosition a, MercatorPosition b);

// The ground distance in metres from the degree differences of A and B (111 km
// per degree, longitude scaled at A's latitude).
float geoDistanceMeters(MercatorPosition a, MercatorPosition b);

// The ground distance in whole metres from the unit distance scaled at A's
// latitude (40,040 km round the equator).
float mercatorDistanceMeters(MercatorPosition a, MercatorPosition b);

// The end vertex of the polyline segment nearest to P, or 0 (read as 1 by the
// callers). Polylines of fewer than two vertices answer 0.
std::uint32_t nearestPolylineSegment(MercatorPosition p, const MercatorPosition* polyline,
                                     std::size_t count);

// Whole metres along the polyline from the foot of P on its nearest segment to
// the last vertex, and from the first vertex to that foot. Polylines of fewer
// than two vertices answer 0.
int distanceToPolylineEnd(MercatorPosition p, const MercatorPosition* polyline, std::size_t count);
int distanceFromPolylineStart(MercatorPosition p, const MercatorPosition* polyline,
                              std::size_t count);
