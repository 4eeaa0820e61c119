/*
 * Converts between degrees and the integer Mercator grid, and measures distances on it in several
 * ways. Squared ground distance is used for comparisons, degree-based and unit-based metres for
 * lengths, and great-circle metres on a sphere. The polyline measures chain these.
 * nearestPolylineSegment ranks vertices by squared ground distance to choose a segment,
 * footOnSegment drops P onto that segment, and geoDistanceMeters sums the pieces from the foot
 * toward one end. The sum is rounded to whole metres.
 */
#include "shared/vxcc/base/projection/Mercator.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

#include "shared/vxcc/base/numbers/FloatToGrid.h"

namespace {

constexpr double kWorldSize = kMercatorWorldSize;
constexpr double kPi = 3.14159265358979323846;
constexpr double kLatitudeLimitDegrees = 89.999;
constexpr double kLatitudeLimitRadians = 1.5707788717074997;
constexpr double kRadiansPerDegree = 0.0174532925;
constexpr double kDegreesPerRadian = 57.29577951308232;
constexpr double kDegreesPerUnit = 1.0728836059570312e-5;
// (40,000,000 m / 2^25)^2: square metres per square unit.
constexpr double kSquareMetresPerSquareUnit = 1.4210854715202004;
constexpr float kMetresPerDegree = 111000.0f;
// 180 / pi rounded to single precision, as the latitude scale of geoDistanceMeters.
constexpr double kSingleDegreesPerRadian = 57.295780181884766;
// pi / 2^24 in single precision.
constexpr float kRadiansPerUnitFromEquator = 1.8725352e-7f;
constexpr float kEquatorMetresPerUnit = 40040000.0f / 33554432.0f;

double latitudeOf(double y) {
  return std::atan(std::sinh((1.0 - y / kMercatorEquatorY) * kPi)) * kDegreesPerRadian;
}

double longitudeOf(double x) {
  return x * kDegreesPerUnit - 180.0;
}

// The square root as 1 / (fast inverse square root with one Newton step).
float fastSquareRoot(float m) {
  const std::uint32_t bits = 0x5F3759DFu - (std::bit_cast<std::uint32_t>(m) >> 1);
  float o = std::bit_cast<float>(bits);
  o = o * (1.5f - 0.5f * m * o * o);
  // A zero estimate would make the reciprocal divide by zero, so the library root takes over. A
  // negative m gives 0.
  if (o != 0.0f) {
    return 1.0f / o;
  }
  return m >= 0.0f ? std::sqrt(m) : 0.0f;
}

int roundHalfAwayFromZero(float metres) {
  // std::round moves halves away from zero (2.5 to 3, -2.5 to -3) before the saturating cut.
  return saturatingTruncate(std::round(metres));
}

// The foot of P on segment S-E, on the integer grid.
MercatorPosition footOnSegment(MercatorPosition p, MercatorPosition s, MercatorPosition e) {
  const double dx = static_cast<double>(e.x) - s.x;
  const double dy = static_cast<double>(e.y) - s.y;
  const double squaredLength = dx * dx + dy * dy;
  if (squaredLength == 0.0) {
    return p;
  }
  // t is P's parameter along S-E, clamped to [0, 1] so the foot stays on the segment. For example,
  // S=(0,0), E=(10,0) and P=(4,5) give t=0.4 and the foot (4,0), while P=(-3,1) clamps to S.
  const double t =
      std::clamp(((static_cast<double>(p.x) - s.x) * dx + (static_cast<double>(p.y) - s.y) * dy) /
                     squaredLength,
                 0.0, 1.0);
  return {saturatingTruncate(static_cast<float>(s.x + t * dx)),
          saturatingTruncate(static_cast<float>(s.y + t * dy))};
}

// The end vertex of the segment nearest to P, at least 1. Needs two vertices.
std::size_t nearestSegmentEnd(MercatorPosition p, const MercatorPosition* polyline,
                              std::size_t count) {
  // Turns the 0 answer into 1, so a nearest vertex 0 is read as the segment 0-1.
  return std::max<std::size_t>(nearestPolylineSegment(p, polyline, count), 1);
}

}  // namespace

vec2<double> gpsToMercator(double longitude, double latitude) {
  // x grows linearly with longitude: -180 maps to 0 and 0 degrees maps to 2^24.
  const double x = (longitude + 180.0) / 360.0 * kWorldSize;
  double phi;
  // tan and the secant grow without bound at the poles, so the latitude is clamped first.
  if (latitude >= kLatitudeLimitDegrees) {
    phi = kLatitudeLimitRadians;
  } else if (latitude <= -kLatitudeLimitDegrees) {
    phi = -kLatitudeLimitRadians;
  } else {
    phi = latitude * kRadiansPerDegree;
  }
  // log(tan + sec) is the Mercator ordinate and is positive in the north. Dividing by -pi and
  // shifting puts the equator at 2^24, with the north at smaller y.
  const double y = (std::log(std::tan(phi) + 1.0 / std::cos(phi)) / -kPi + 1.0) * 0.5 * kWorldSize;
  return {x, y};
}

vec2<double> mercatorToGPS(double x, double y) {
  return {longitudeOf(x), latitudeOf(y)};
}

std::int64_t squaredGroundDistance(MercatorPosition a, MercatorPosition b) {
  // The differences are taken in int64, so coordinates at opposite ends of the int range cannot
  // overflow.
  const auto dx = static_cast<double>(static_cast<std::int64_t>(a.x) - b.x);
  const auto dy = static_cast<double>(static_cast<std::int64_t>(a.y) - b.y);
  // Within the world the squares and their sum are exact in a double (below
  // 2^53); farther apart they stay ordered instead of overflowing.
  const double squaredUnits = dx * dx + dy * dy;
  const double scaled = squaredUnits * kSquareMetresPerSquareUnit;
  // A double beyond the int64 range cannot be converted, so the result saturates at the maximum.
  if (scaled >= static_cast<double>(std::numeric_limits<std::int64_t>::max())) {
    return std::numeric_limits<std::int64_t>::max();
  }
  return static_cast<std::int64_t>(scaled);
}

float geoDistanceMeters(MercatorPosition a, MercatorPosition b) {
  const double latitudeA = latitudeOf(a.y);
  // The longitude difference is scaled by the cosine of A's latitude only, so swapping A and B can
  // change the result.
  const double longitudeDelta =
      (longitudeOf(a.x) - longitudeOf(b.x)) * std::cos(latitudeA / kSingleDegreesPerRadian);
  const double latitudeDelta = latitudeA - latitudeOf(b.y);
  const auto dLon = static_cast<float>(longitudeDelta);
  const auto dLat = static_cast<float>(latitudeDelta);
  return fastSquareRoot(dLon * dLon + dLat * dLat) * kMetresPerDegree;
}

float mercatorDistanceMeters(MercatorPosition a, MercatorPosition b) {
  const auto dx = static_cast<float>(static_cast<std::int64_t>(b.x) - a.x);
  const auto dy = static_cast<float>(static_cast<std::int64_t>(b.y) - a.y);
  const double units = std::trunc(std::sqrt(static_cast<double>(dx * dx + dy * dy)));
  // The cosine of A's latitude, rebuilt as in latitudeOf but in single precision.
  const float scale = std::cos(
      std::atan(std::sinh(static_cast<float>(static_cast<std::int64_t>(kMercatorEquatorY) - a.y) *
                          kRadiansPerUnitFromEquator)));
  return std::trunc(static_cast<float>(units) * (scale * kEquatorMetresPerUnit));
}

std::uint32_t nearestPolylineSegment(MercatorPosition p, const MercatorPosition* polyline,
                                     std::size_t count) {
  if (count < 2) {
    return 0;
  }
  // The scan starts from vertex 0 and then walks down from the last vertex. The strict comparison
  // lets vertex 0 win every tie, and among later ties the highest index.
  std::int64_t best = squaredGroundDistance(p, polyline[0]);
  std::size_t nearest = 0;
  for (std::size_t vertex = count - 1; vertex >= 1; --vertex) {
    const std::int64_t squared = squaredGroundDistance(p, polyline[vertex]);
    if (squared < best) {
      best = squared;
      nearest = vertex;
    }
  }
  // Vertex 0 needs no correction, and a two-vertex line has no following segment to move to.
  if (nearest == 0 || count < 3) {
    return static_cast<std::uint32_t>(nearest);
  }
  // Seen from the previous vertex, P may lie beyond the nearest one: then the
  // following segment is the one P runs along (PA > AB + PB, written so that
  // no sum can overflow).
  const MercatorPosition& a = polyline[nearest - 1];
  const MercatorPosition& b = polyline[nearest];
  const std::int64_t pa = squaredGroundDistance(p, a);
  const std::int64_t ab = squaredGroundDistance(a, b);
  const std::int64_t pb = squaredGroundDistance(p, b);
  // For A=(0,0) and B=(10,0), with B nearest to P=(13,0), the squared distances PA and PB differ
  // by 160 units (scaled alike). That is more than AB's 100, so the segment after B is chosen.
  if (pa - pb > ab && nearest + 1 < count) {
    return static_cast<std::uint32_t>(nearest + 1);
  }
  return static_cast<std::uint32_t>(nearest);
}

int distanceToPolylineEnd(MercatorPosition p, const MercatorPosition* polyline, std::size_t count) {
  if (count < 2) {
    return 0;
  }
  // The walk starts at P's foot on its segment, adds the rest of that segment, then adds each
  // later segment measured at its first vertex.
  const std::size_t end = nearestSegmentEnd(p, polyline, count);
  const MercatorPosition foot = footOnSegment(p, polyline[end - 1], polyline[end]);
  float metres = geoDistanceMeters(polyline[end], foot);
  for (std::size_t j = end; j + 1 < count; ++j) {
    metres += geoDistanceMeters(polyline[j], polyline[j + 1]);
  }
  return roundHalfAwayFromZero(metres);
}

int distanceFromPolylineStart(MercatorPosition p, const MercatorPosition* polyline,
                              std::size_t count) {
  if (count < 2) {
    return 0;
  }
  const std::size_t end = nearestSegmentEnd(p, polyline, count);
  const MercatorPosition foot = footOnSegment(p, polyline[end - 1], polyline[end]);
  // The walk adds the segment's first vertex to the foot, then each earlier segment. j runs from
  // end-2 down to 0, so end = 1 adds nothing.
  float metres = geoDistanceMeters(polyline[end - 1], foot);
  for (std::size_t j = end - 1; j-- > 0;) {
    metres += geoDistanceMeters(polyline[j], polyline[j + 1]);
  }
  return roundHalfAwayFromZero(metres);
}

namespace {

// The chord between two points of the unit sphere, as an arc on the 6,372,564 m sphere.
double greatCircleMetresOfRadians(double latitude1, double latitude2, double longitudeDifference) {
  // a, b and c are the components of the difference between the two points as unit vectors, so
  // their length is the chord. 2 asin(chord / 2) is then the central angle.
  const double a = std::cos(latitude2) - std::cos(latitude1) * std::cos(longitudeDifference);
  const double b = std::cos(latitude1) * std::sin(longitudeDifference);
  const double c = std::sin(latitude2) - std::sin(latitude1);
  return 2.0 * std::asin(std::sqrt(a * a + b * b + c * c) / 2.0) * 6372564.0;
}

}  // namespace

double greatCircleMetres(double x1, double y1, double x2, double y2) {
  const auto latitudeOf = [](double y) {
    return std::atan(std::sinh((1.0 - y / kMercatorEquatorY) * kPi));
  };
  // 2^25 units span 2 pi of longitude, so one unit of x is pi / 2^24 radians.
  return greatCircleMetresOfRadians(latitudeOf(y1), latitudeOf(y2),
                                    (x2 - x1) * kPi / kMercatorEquatorY);
}

double greatCircleMetresOfDegrees(double longitude1, double latitude1, double longitude2,
                                  double latitude2) {
  constexpr double kRadiansPerDegree = 0.017453292519943295;
  return greatCircleMetresOfRadians(latitude1 * kRadiansPerDegree, latitude2 * kRadiansPerDegree,
                                    (longitude2 - longitude1) * kRadiansPerDegree);
}
