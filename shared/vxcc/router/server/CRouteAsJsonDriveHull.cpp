/*
 * Writes a drive hull into root["driveHull"]. The target is always replaced by an object, even
 * when there is no hull. It holds the contour sizes and then either geographic or Mercator points
 * with a matching box. Points go out as a flat list with x then y for each point.
 */
#include "shared/vxcc/base/projection/Mercator.h"
#include "shared/vxcc/router/route/CDriveHull.h"
#include "shared/vxcc/router/server/CRouteAsJson.h"

void CRouteAsJson::writeDriveHull(const std::shared_ptr<CDriveHull>& hull, Json::Value& root,
                                  int32_t form) const {
  Json::Value& target = root["driveHull"] = Json::Value(Json::objectValue);
  // A null hull leaves "driveHull" as an empty object, so the key is still present.
  if (!hull)
    return;
  writeContourSizes(*hull, target["contourSizes"]);
  // Any form value other than kGeographicForm selects the Mercator members.
  if (form == kGeographicForm) {
    writeGeoPointList(*hull, target["gpsPoints"]);
    writeGeoBox(*hull, target["gpsBBox"]);
  } else {
    writeMercatorPointList(*hull, target["mercPoints"]);
    writeMercatorBox(*hull, target["mercBBox"]);
  }
}

void CRouteAsJson::writeContourSizes(const CDriveHull& hull, Json::Value& target) const {
  target = Json::Value(Json::arrayValue);
  for (const int16_t size : hull.contourSizes)
    target.append(size);
}

void CRouteAsJson::writeGeoPointList(const CDriveHull& hull, Json::Value& target) const {
  target = Json::Value(Json::arrayValue);
  for (const MercatorPosition& point : hull.points) {
    // Each point becomes two array entries in degrees, x before y, the same pairing as the
    // Mercator list.
    const vec2<double> degrees = mercatorToGPS(point.x, point.y);
    target.append(degrees.x);
    target.append(degrees.y);
  }
}

void CRouteAsJson::writeMercatorPointList(const CDriveHull& hull, Json::Value& target) const {
  target = Json::Value(Json::arrayValue);
  for (const MercatorPosition& point : hull.points) {
    target.append(point.x);
    target.append(point.y);
  }
}
