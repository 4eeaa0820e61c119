/*
 * Reads a server's route answer into results. The main route comes from "route", followed by
 * "alternate1", "alternate2" and so on. The answer's API code is returned, with 690 for an
 * unreadable answer.
 */
#include <string>

#include "shared/vxcc/base/log/EngineLog.h"
#include "shared/vxcc/router/route/ServerRouteResult.h"
#include "shared/vxcc/router/server/AnswerApiCode.h"
#include "shared/vxcc/router/server/AnswerValues.h"
#include "shared/vxcc/router/server/CRouteAsJson.h"

namespace {

constexpr int32_t kApiSuccess = 600;
constexpr int32_t kApiInvalidAnswer = 690;

}  // namespace

int32_t CRouteAsJson::readRouteAnswer(const Json::Value& root, uint32_t parts,
                                      const SRouteSolverInput& request,
                                      std::vector<ServerRouteResult>& results) const {
  // The reservation covers the usual main route plus two alternatives; more still fit, since
  // emplace_back grows the vector.
  results.reserve(3);
  // The main route's slot is added before any check, so results holds at least one entry even when
  // an error code is returned.
  results.emplace_back();
  int32_t apiCode = 0;
  if (!readAnswerApiCode(root, apiCode))
    return kApiInvalidAnswer;
  // Any code other than 600 is handed back unchanged, and no route is read.
  if (apiCode != kApiSuccess)
    return apiCode;
  if (!readRoute(answerMember(root, "route"), parts, request.viaPoints, results.front()))
    return kApiInvalidAnswer;
  int32_t alternatives = 0;
  for (int32_t index = 1;; ++index) {
    const std::string key = "alternate" + std::to_string(index);
    const Json::Value& alternate = answerMember(root, key.c_str());
    // The first missing or non-object key ends the search. With "alternate1" and "alternate3" but
    // no "alternate2", only one alternative is read.
    if (!alternate.isObject())
      break;
    results.emplace_back();
    // A malformed alternative ends the list; the routes before it stand.
    if (!readRoute(alternate, parts, request.viaPoints, results.back())) {
      results.pop_back();
      // Returning here skips the log line below, and the alternatives read so far are kept.
      return kApiSuccess;
    }
    ++alternatives;
  }
  engineLog(EngineLogModule::Router, "%d alternatives + main from server", alternatives);
  return kApiSuccess;
}
