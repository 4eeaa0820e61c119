#include "shared/vxcc/base/log/EngineLog.h"
#include "shared/vxcc/router/route/ServerRouteResult.h"
#include "shared/vxcc/router/server/AnswerValues.h"
#include "shared/vxcc/router/server/CRouteAsJson.h"
#include "shared/vxcc/router/server/ServerAnswerParts.h"

namespace {

// All three flags or none: a peer that sends only some of them says nothing reliable.
void readRoadKinds(const Json::Value& route, ServerRouteResult& result) {
  const Json::Value& tolls = answerMember(route, "hasTolls");
  const Json::Value& highways = answerMember(route, "hasHighWays");
  const Json::Value& ferries = answerMember(route, "hasFerries");
  if (!isAnswerNumeric(tolls) || !isAnswerNumeric(highways) || !isAnswerNumeric(ferries))
    return;
  // A number's integer part is non-zero exactly when the number is at least 1 away from 0.
  const auto set = [](const Json::Value& value) {
    return value.asDouble() >= 1.0 || value.asDouble() <= -1.0;
  };
  result.hasTolls = set(tolls);
  result.hasHighWays = set(highways);
  result.hasFerries = set(ferries);
}

}  // namespace

bool CRouteAsJson::readRoute(const Json::Value& route, uint32_t parts,
                             const std::vector<ViaPointEntry>& requestViaPoints,
                             ServerRouteResult& result) const {
  using namespace ServerAnswerParts;
  if (!route.isObject()) {
    engineLogError(EngineLogModule::Router, "invalid json response: invalid 'route' field");
    return false;
  }
  if (!readAnswerTruncated(answerMember(route, "mapVersionNumber"), result.mapVersion))
    result.mapVersion = 0;
  if ((parts & kMercatorPoints) != 0 && !readMercatorPoints(route, result))
    return false;
  if (!readViaInfo(route, requestViaPoints, result))
    return false;
  if ((parts & kContextAndPages) != 0 && (!readContext(route, result) || !readPages(route, result)))
    return false;
  if ((parts & kCorridorPages) != 0 && !readCorridorPages(route, result))
    return false;
  if ((parts & kCountries) != 0 && !readCountries(route, result))
    return false;
  if ((parts & kAdvisor) != 0 && !readAdvisor(route, result))
    return false;
  // The street names are informative: a bad list is logged and the route stands.
  readSummary(route, result);
  if ((parts & kIncidents) != 0 && !readIncidents(route, result))
    return false;
  if (!readAnswerNumeric(answerMember(route, "routelength"), result.routeLength) ||
      !readAnswerNumeric(answerMember(route, "duration"), result.duration))
    return false;
  if (!readAnswerNumeric(answerMember(route, "durationNoTraffic"), result.durationNoTraffic))
    result.durationNoTraffic = result.duration;
  readRoadKinds(route, result);
  result.mercBBox = {};
  // Without a box the route stands; the box stays empty.
  readMercatorBox(route, result.mercBBox);
  return true;
}
