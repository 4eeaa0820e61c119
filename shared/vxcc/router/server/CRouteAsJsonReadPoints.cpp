/*
 * Reads the route's flat list of Mercator coordinates, x and y alternately, as int32 values
 * appended to the result. A missing, empty, odd-length or non-integer list logs an error and
 * fails.
 */
#include "shared/vxcc/base/log/EngineLog.h"
#include "shared/vxcc/router/route/ServerRouteResult.h"
#include "shared/vxcc/router/server/AnswerValues.h"
#include "shared/vxcc/router/server/CRouteAsJson.h"

bool CRouteAsJson::readMercatorPoints(const Json::Value& route, ServerRouteResult& result) const {
  const Json::Value& points = answerMember(route, "routeMercatorPoints");
  // Points are read as x, y pairs, so a lone last value is as wrong as a bad one.
  if (!isNonEmptyArray(points)) {
    engineLogError(EngineLogModule::Router,
                   "invalid json response: invalid 'routeMercatorPoints' field");
    return false;
  }
  // The parity is checked before any value is stored, so an odd list leaves the result unchanged.
  if (points.size() % 2 != 0) {
    engineLogError(EngineLogModule::Router, "invalid json response: a mercator has wrong format");
    return false;
  }
  result.mercatorPoints.reserve(result.mercatorPoints.size() + points.size());
  for (const Json::Value& coordinate : points) {
    int32_t value = 0;
    if (!readAnswerInt(coordinate, value)) {
      engineLogError(EngineLogModule::Router, "invalid json response: a mercator has wrong format");
      return false;
    }
    result.mercatorPoints.push_back(value);
  }
  return true;
}
