/*
 * Reads the pages part of a route answer into a ServerRouteResult: the start and destination
 * positions, then every page in order. Each page gives its number and its entry and exit segment
 * directions. These come either directly or from a list of segment directions with per-segment
 * times, plus optional sets of cross page and terrain ids. Segment times are summed into one
 * running total shared by all pages of the route, so each stored time counts from the route start.
 * Any bad element ends the read with false.
 */
#include <set>

#include "shared/vxcc/base/log/EngineLog.h"
#include "shared/vxcc/router/route/ServerRouteResult.h"
#include "shared/vxcc/router/server/AnswerValues.h"
#include "shared/vxcc/router/server/CRouteAsJson.h"

namespace {

// The point index and the offset within its piece of "start_point" or "destination_point".
bool readPointPosition(const Json::Value& value, int32_t& index, float& offset) {
  // The integer part is the index and the fraction the offset: 12.25 gives index 12 and offset
  // 0.25, and -0.5 gives index 0 and offset -0.5, since the cast truncates toward zero. The range
  // test keeps the cast within int32_t and also rejects NaN, for which both comparisons are false.
  float position = 0.0f;
  if (!readAnswerNumeric(value, position) ||
      !(position > -2147483648.0f && position < 2147483648.0f))
    return false;
  index = static_cast<int32_t>(position);
  offset = position - static_cast<float>(index);
  return true;
}

// The newer form: the page's directional segments with the time each takes. The running
// time goes on across pages; 64 bits keep a peer's sum from overflowing.
bool readSegmentsWithTimes(const Json::Value& page, RoadPage& target, int64_t& runningTime) {
  const Json::Value& segDirs = answerMember(page, "segDirs");
  const Json::Value& segTimes = answerMember(page, "segTimes");
  // Presence is checked by key, so a key holding null passes here and reads as an empty list
  // below.
  if (!page.isMember("segDirs") || !page.isMember("segTimes")) {
    engineLogError(EngineLogModule::Router,
                   "invalid json response: a page has wrong format: no segDirs, in neither "
                   "version");
    return false;
  }
  const auto arrayOrNull = [](const Json::Value& value) {
    return value.isNull() || value.type() == Json::arrayValue;
  };
  if (!arrayOrNull(segDirs) || !arrayOrNull(segTimes)) {
    engineLogError(EngineLogModule::Router,
                   "invalid json response: segDirs in a page has wrong format");
    return false;
  }
  target.segDirs.reserve(segDirs.size());
  target.segTimes.reserve(segDirs.size());
  for (Json::ArrayIndex n = 0; n < segDirs.size(); ++n) {
    int32_t segDir = 0;
    if (!readAnswerInt(segDirs[n], segDir)) {
      engineLogError(EngineLogModule::Router, "invalid json response: a segDirs has wrong format");
      return false;
    }
    int32_t time = 0;
    // A times list shorter than the directions list fails, and extra times are ignored. With times
    // 3 and 4 and a running total of 10 from earlier pages, the stored times are 13 and 17.
    if (n >= segTimes.size() || !readAnswerInt(segTimes[n], time)) {
      engineLogError(EngineLogModule::Router, "invalid json response: a segTimes has wrong format");
      return false;
    }
    target.segDirs.push_back(segDir);
    runningTime += time;
    target.segTimes.push_back(static_cast<float>(runningTime));
  }
  // An empty or null directions list leaves both ends 0.
  target.inSegDir = target.segDirs.empty() ? 0 : target.segDirs.front();
  target.outSegDir = target.segDirs.empty() ? 0 : target.segDirs.back();
  return true;
}

// "crossPages" or "terrain": optional, but when present a list of ints.
bool readPageIds(const Json::Value& page, const char* key, const char* badList, const char* badId,
                 std::set<int32_t>& ids) {
  if (!page.isMember(key))
    return true;
  // A null list iterates no elements, so it is taken as an empty set; repeated ids collapse in the
  // set.
  const Json::Value& list = page[key];
  if (!list.isNull() && list.type() != Json::arrayValue) {
    engineLogError(EngineLogModule::Router, "%s", badList);
    return false;
  }
  for (const Json::Value& element : list) {
    int32_t id = 0;
    if (!readAnswerInt(element, id)) {
      engineLogError(EngineLogModule::Router, "%s", badId);
      return false;
    }
    ids.insert(id);
  }
  return true;
}

bool readPage(const Json::Value& page, RoadPage& target, int64_t& runningTime) {
  if (!page.isObject() || !readAnswerIntegral(answerMember(page, "page"), target.page)) {
    engineLogError(EngineLogModule::Router, "invalid json response: a page has wrong format");
    return false;
  }
  int32_t inSegDir = 0;
  int32_t outSegDir = 0;
  // The older form is used only when both ends read. If either is missing, the page must carry the
  // segment lists, and the older form leaves the running time untouched.
  if (readAnswerIntegral(answerMember(page, "inSegDir"), inSegDir) &&
      readAnswerIntegral(answerMember(page, "outSegDir"), outSegDir)) {
    target.inSegDir = inSegDir;
    target.outSegDir = outSegDir;
  } else if (!readSegmentsWithTimes(page, target, runningTime)) {
    return false;
  }
  return readPageIds(page, "crossPages",
                     "invalid json response: crossPages in a page has wrong format",
                     "invalid json response: a cross page has wrong format", target.crossPages) &&
         readPageIds(page, "terrain", "invalid json response: terrain in a page has wrong format",
                     "invalid json response: a terrain page ID has wrong format", target.terrain);
}

}  // namespace

bool CRouteAsJson::readPages(const Json::Value& route, ServerRouteResult& result) const {
  if (!route.isObject()) {
    engineLogError(EngineLogModule::Router, "invalid json response: invalid 'route' field");
    return false;
  }
  if (!readPointPosition(answerMember(route, "start_point"), result.startPointIndex,
                         result.startOffset) ||
      !readPointPosition(answerMember(route, "destination_point"), result.destinationPointIndex,
                         result.destinationOffset))
    return false;
  const Json::Value& pages = answerMember(route, "pages");
  if (!isNonEmptyArray(pages)) {
    engineLogError(EngineLogModule::Router, "invalid json response: invalid 'pages' field");
    return false;
  }
  // Pages are appended after any already in the result, and those read before a failing page stay
  // there. The running time starts at 0 for each call.
  result.pages.reserve(result.pages.size() + pages.size());
  int64_t runningTime = 0;
  for (const Json::Value& page : pages) {
    RoadPage target;
    if (!readPage(page, target, runningTime))
      return false;
    result.pages.push_back(std::move(target));
  }
  return true;
}
