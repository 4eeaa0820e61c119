/*
 * Point-to-piece measures for polyline matching. pieceDistance and nearestPiece find the closest
 * piece in float world units, footOnPiece places the foot on it in double, and pieceBearing gives
 * the piece's compass direction.
 */
#include "shared/vxcc/base/projection/PolylineDistance.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>

float pieceDistance(MercatorPosition p, MercatorPosition a, MercatorPosition b) {
  // int64 differences keep far-apart ints from overflowing before the conversion to float.
  const auto abX = static_cast<float>(int64_t{b.x} - a.x);
  const auto abY = static_cast<float>(int64_t{b.y} - a.y);
  const auto apX = static_cast<float>(int64_t{p.x} - a.x);
  const auto apY = static_cast<float>(int64_t{p.y} - a.y);
  const float lengthSquared = abX * abX + abY * abY;
  if (lengthSquared == 0.0f) {
    return std::sqrt(apX * apX + apY * apY);
  }
  const float t = (apX * abX + apY * abY) / lengthSquared;
  if (t <= 0.0f) {
    return std::sqrt(apX * apX + apY * apY);
  }
  if (t >= 1.0f) {
    const auto bpX = static_cast<float>(int64_t{p.x} - b.x);
    const auto bpY = static_cast<float>(int64_t{p.y} - b.y);
    return std::sqrt(bpX * bpX + bpY * bpY);
  }
  // Inside the piece, the distance is |AP x AB| / |AB|. For example, P=(3,4) with A=(0,0) and
  // B=(10,0) gives 40 / 10 = 4.
  return std::fabs(apX * abY - apY * abX) / std::sqrt(lengthSquared);
}

PieceFoot footOnPiece(double x, double y, MercatorPosition a, MercatorPosition b) {
  const double ax = a.x;
  const double ay = a.y;
  const double dx = b.x - ax;
  const double dy = b.y - ay;
  const double squared = dx * dx + dy * dy;
  const double t =
      squared > 0.0 ? std::clamp(((x - ax) * dx + (y - ay) * dy) / squared, 0.0, 1.0) : 0.0;
  return {ax + t * dx, ay + t * dy, t};
}

bool nearestPiece(MercatorPosition p, const std::vector<MercatorPosition>& points,
                  std::size_t& piece, float& distance) {
  bool found = false;
  for (std::size_t i = 0; i + 1 < points.size(); ++i) {
    const float d = pieceDistance(p, points[i], points[i + 1]);
    // The strict < keeps the first piece among equal distances.
    if (!found || d < distance) {
      found = true;
      piece = i;
      distance = d;
    }
  }
  return found;
}

double pieceBearing(MercatorPosition a, MercatorPosition b) {
  // atan2 gives the angle counterclockwise from east, with north positive. 90 minus it in degrees
  // is the clockwise bearing: north gives 0, east 90, and west -90, which is wrapped to 270.
  const double bearing =
      std::atan2(static_cast<double>(a.y) - b.y, static_cast<double>(b.x) - a.x) * 180.0 /
          -std::numbers::pi +
      90.0;
  return bearing - std::floor(bearing / 360.0) * 360.0;
}
