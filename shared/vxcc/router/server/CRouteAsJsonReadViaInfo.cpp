/*
 * Reads the via points the server reports for a route and joins each with the request's via point
 * of the same sequence number, which supplies the caller's identifier and coordinates. A missing
 * or empty list means no via points and succeeds. A malformed entry, or one with no matching
 * request point, fails and keeps the entries already appended.
 */
#include <algorithm>
#include <array>

#include "shared/vxcc/base/log/EngineLog.h"
#include "shared/vxcc/router/route/ServerRouteResult.h"
#include "shared/vxcc/router/server/AnswerValues.h"
#include "shared/vxcc/router/server/CRouteAsJson.h"

namespace {

bool readViaPoint(const Json::Value& via, ViaPointEntry& entry) {
  entry.segDir = 0;
  entry.sequence = 0;
  if (!readAnswerIntegral(answerMember(via, "id"), entry.sequence) ||
      !readAnswerIntegral(answerMember(via, "segDir"), entry.segDir) ||
      !readAnswerIntegral(answerMember(via, "xm"), entry.mercatorX) ||
      !readAnswerIntegral(answerMember(via, "ym"), entry.mercatorY))
    return false;
  // The geographic position is derived from the Mercator one, the first element taken as longitude
  // and the second as latitude.
  const std::array<float, 2> geo = inputGeoOf({entry.mercatorX, entry.mercatorY});
  entry.longitude = geo[0];
  entry.latitude = geo[1];
  // The times to the via point are optional, and taken only as a pair.
  int32_t time = 0;
  int32_t distance = 0;
  // If either is missing, both fields keep the entry's defaults.
  if (readAnswerIntegral(answerMember(via, "eta2via"), time) &&
      readAnswerIntegral(answerMember(via, "dta2via"), distance)) {
    entry.timeToVia = time;
    entry.distanceToVia = distance;
  }
  return true;
}

}  // namespace

bool CRouteAsJson::readViaInfo(const Json::Value& route,
                               const std::vector<ViaPointEntry>& requestViaPoints,
                               ServerRouteResult& result) const {
  if (!route.isObject()) {
    engineLogError(EngineLogModule::Router, "invalid json response: invalid 'route' field");
    return false;
  }
  const Json::Value& viaInfo = answerMember(route, "viaInfo");
  if (!isNonEmptyArray(viaInfo)) {
    engineLog(EngineLogModule::Router, "No via point");
    return true;
  }
  for (const Json::Value& via : viaInfo) {
    ViaPointEntry entry;
    if (!via.isObject() || !readViaPoint(via, entry)) {
      engineLogError(EngineLogModule::Router,
                     "invalid json response: a via point has wrong format");
      return false;
    }
    const auto asked = std::find_if(
        requestViaPoints.begin(), requestViaPoints.end(),
        [&](const ViaPointEntry& candidate) { return candidate.sequence == entry.sequence; });
    // A via point the request did not ask for fails the route without logging.
    if (asked == requestViaPoints.end())
      return false;
    entry.identifier = asked->identifier;
    entry.callerLongitude = asked->callerLongitude;
    entry.callerLatitude = asked->callerLatitude;
    result.viaInfo.push_back(entry);
  }
  return true;
}
