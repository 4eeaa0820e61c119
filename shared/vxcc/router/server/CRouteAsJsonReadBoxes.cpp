/*
 * Reads an answer's bounding box into Mercator integers. readMercatorBox takes the four integers
 * of "mercBBox". When that member is missing or not an array, it falls back to readGeoBox, which
 * reads the four degree values of "gpsBBox" and converts them pair by pair with inputMercatorOf.
 * Either way the corners are put in order, so box holds the minimum before the maximum. The box is
 * written only on success.
 */
#include <algorithm>
#include <array>

#include "shared/vxcc/base/log/EngineLog.h"
#include "shared/vxcc/router/route/SRouteSolverInput.h"
#include "shared/vxcc/router/server/AnswerValues.h"
#include "shared/vxcc/router/server/CRouteAsJson.h"

namespace {

// Two corners in either order.
BBox2<MercatorPosition> orderedBox(int32_t a, int32_t b, int32_t c, int32_t d) {
  // For example, a = 10, b = 50, c = 4, d = 60 give minimum (4, 50) and maximum (10, 60).
  return {std::min(a, c), std::min(b, d), std::max(a, c), std::max(b, d)};
}

}  // namespace

bool CRouteAsJson::readMercatorBox(const Json::Value& object, BBox2<MercatorPosition>& box) const {
  if (!object.isObject()) {
    engineLogError(EngineLogModule::Router, "invalid json response: invalid 'route' field");
    return false;
  }
  const Json::Value& corners = answerMember(object, "mercBBox");
  // Only a non-array, including a missing member, falls back to the geographic box.
  if (corners.type() != Json::arrayValue) {
    engineLog(EngineLogModule::Router, "No mercator bounding box present");
    return readGeoBox(object, box);
  }
  // A mercBBox that is present but has the wrong length fails outright, without trying gpsBBox.
  if (corners.size() != 4) {
    engineLog(EngineLogModule::Router, "Invalid mercator bounding box");
    return false;
  }
  std::array<int32_t, 4> values{};
  for (Json::ArrayIndex i = 0; i < 4; ++i) {
    if (!readAnswerInt(corners[i], values[i])) {
      engineLogError(EngineLogModule::Router,
                     "invalid json response: a BBox mercator has wrong format");
      return false;
    }
  }
  box = orderedBox(values[0], values[1], values[2], values[3]);
  return true;
}

bool CRouteAsJson::readGeoBox(const Json::Value& object, BBox2<MercatorPosition>& box) const {
  if (!object.isObject()) {
    engineLogError(EngineLogModule::Router, "invalid json response: invalid 'route' field");
    return false;
  }
  const Json::Value& corners = answerMember(object, "gpsBBox");
  if (corners.type() != Json::arrayValue) {
    engineLog(EngineLogModule::Router, "No GPS bounding box present");
    return false;
  }
  if (corners.size() != 4) {
    engineLog(EngineLogModule::Router, "Invalid GPS bounding box");
    return false;
  }
  std::array<float, 4> degrees{};
  for (Json::ArrayIndex i = 0; i < 4; ++i) {
    if (!readAnswerReal(corners[i], degrees[i])) {
      engineLogError(EngineLogModule::Router, "invalid json response: a BBox GPS has wrong format");
      return false;
    }
  }
  // The first two values form one corner and the last two the other, each pair converted together.
  const std::array<int32_t, 2> first = inputMercatorOf(degrees[0], degrees[1]);
  const std::array<int32_t, 2> second = inputMercatorOf(degrees[2], degrees[3]);
  box = orderedBox(first[0], first[1], second[0], second[1]);
  return true;
}
