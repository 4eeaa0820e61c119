#include "shared/vxcc/router/route/CRoute.h"
#include "shared/vxcc/router/server/CRouteAsJson.h"

namespace {

// The low 16 bits of v spread onto the even bits of a 32-bit word.
uint32_t spreadBits(uint32_t v) {
  v &= 0xFFFF;
  v = (v | (v << 8)) & 0x00FF00FFu;
  v = (v | (v << 4)) & 0x0F0F0F0Fu;
  v = (v | (v << 2)) & 0x33333333u;
  v = (v | (v << 1)) & 0x55555555u;
  return v;
}

// The low word of the point's Morton code (x on the odd bits, y on the even ones), two
// bits up: bits 0-14 of x and y.
uint32_t mortonKey(int32_t x, int32_t y) {
  const uint32_t low = (spreadBits(static_cast<uint32_t>(x)) << 1) |
                       spreadBits(static_cast<uint32_t>(y));
  return low << 2;
}

}  // namespace

void CRouteAsJson::writeMortonPoints(const CRoute& route, Json::Value& target) const {
  const std::vector<int32_t>& points = route.mercatorPoints;
  if (points.size() < 2)
    return;
  Json::Value& firstPoint = target["firstPoint"];
  firstPoint["X"] = points[0];
  firstPoint["Y"] = points[1];
  Json::Value& deltas = target["deltas"] = Json::Value(Json::arrayValue);
  uint32_t previousKey = mortonKey(points[0], points[1]);
  for (std::size_t i = 2; i + 1 < points.size(); i += 2) {
    const uint32_t key = mortonKey(points[i], points[i + 1]);
    deltas.append(static_cast<int32_t>(key - previousKey));
    previousKey = key;
  }
}
