/*
 * Writes a route output's bounding box as a flat four-value JSON array, replacing whatever target
 * held: the Mercator corners as minimum x, minimum y, maximum x, maximum y, or the float degrees
 * from getGeoBoundingBox, in the order it returns them, each widened to double.
 */
#include "shared/vxcc/router/route/CRouterOutput.h"
#include "shared/vxcc/router/server/CRouteAsJson.h"

void CRouteAsJson::writeMercatorBox(const CRouterOutput& output, Json::Value& target) const {
  target = Json::Value(Json::arrayValue);
  target.append(output.mercBBox.minimum.x);
  target.append(output.mercBBox.minimum.y);
  target.append(output.mercBBox.maximum.x);
  target.append(output.mercBBox.maximum.y);
}

void CRouteAsJson::writeGeoBox(const CRouterOutput& output, Json::Value& target) const {
  target = Json::Value(Json::arrayValue);
  for (const float degrees : output.getGeoBoundingBox())
    target.append(static_cast<double>(degrees));
}
