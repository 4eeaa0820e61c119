/*
 * Writes route geometry as JSON arrays. mercatorPoints is a flat x, y list: writeGeoPoints
 * converts each pair to degrees as {x, y} objects, and writeMercatorPoints copies the raw
 * integers. The elevation writers draw instead on gpsPoints, which already hold longitude,
 * latitude and elevation.
 */
#include "shared/vxcc/base/projection/Mercator.h"
#include "shared/vxcc/router/route/CRoute.h"
#include "shared/vxcc/router/server/CRouteAsJson.h"

void CRouteAsJson::writeGeoPoints(const CRoute& route, Json::Value& target) const {
  target = Json::Value(Json::arrayValue);
  const std::vector<int32_t>& points = route.mercatorPoints;
  // Stepping while i + 1 < size drops a trailing odd value. For example, size 5 yields the pairs
  // at 0 and 2, and value 4 is ignored.
  for (std::size_t i = 0; i + 1 < points.size(); i += 2) {
    const vec2<double> degrees = mercatorToGPS(points[i], points[i + 1]);
    Json::Value& point = target.append(Json::Value(Json::objectValue));
    point["x"] = degrees.x;
    point["y"] = degrees.y;
  }
}

void CRouteAsJson::writeGeoPointsWithElevation(const CRoute& route, Json::Value& target) const {
  target = Json::Value(Json::arrayValue);
  for (const RouteGpsPoint& gps : route.gpsPoints) {
    Json::Value& point = target.append(Json::Value(Json::objectValue));
    point["x"] = gps.longitude;
    point["y"] = gps.latitude;
    point["e"] = gps.elevation;
  }
}

void CRouteAsJson::writeMercatorPoints(const CRoute& route, Json::Value& target) const {
  // Unlike the other writers here, an empty list leaves the target untouched instead of writing an
  // empty array.
  if (route.mercatorPoints.empty())
    return;
  target = Json::Value(Json::arrayValue);
  for (const int32_t value : route.mercatorPoints)
    target.append(value);
}

void CRouteAsJson::writeElevations(const CRoute& route, Json::Value& target) const {
  target = Json::Value(Json::arrayValue);
  for (const RouteGpsPoint& gps : route.gpsPoints)
    target.append(gps.elevation);
}
