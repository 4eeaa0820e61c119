/*
 * Reads the list members of one route in a server answer into a ServerRouteResult. Each reader
 * looks up its member under the route object. Most readers reject anything but a non-empty array,
 * and they stop at the first bad entry, returning false. Entries pushed before that point stay in
 * the result. Corridor pages and countries are appended to what the result already holds, summary
 * replaces it, and advisor and incidents are stored as whole JSON values.
 */
#include "shared/vxcc/base/log/EngineLog.h"
#include "shared/vxcc/router/route/ServerRouteResult.h"
#include "shared/vxcc/router/server/AnswerValues.h"
#include "shared/vxcc/router/server/CRouteAsJson.h"

bool CRouteAsJson::readCorridorPages(const Json::Value& route, ServerRouteResult& result) const {
  const Json::Value& pages = answerMember(route, "corridorPages");
  if (!isNonEmptyArray(pages)) {
    // A missing or empty list counts as a failure here, not as an empty result.
    engineLogError(EngineLogModule::Router, "invalid json response: invalid 'corridorPages' field");
    return false;
  }
  // The reservation adds to the current size because the pages are appended after any already
  // held.
  result.corridorPages.reserve(result.corridorPages.size() + pages.size());
  for (const Json::Value& page : pages) {
    uint32_t id = 0;
    if (!readAnswerInt(page, id)) {
      engineLogError(EngineLogModule::Router, "invalid json response: a page Id has wrong format");
      return false;
    }
    result.corridorPages.push_back(id);
  }
  return true;
}

bool CRouteAsJson::readCountries(const Json::Value& route, ServerRouteResult& result) const {
  const Json::Value& countries = answerMember(route, "routeCountries");
  if (!isNonEmptyArray(countries)) {
    engineLogError(EngineLogModule::Router,
                   "invalid json response: invalid 'routeCountries' field");
    return false;
  }
  for (const Json::Value& country : countries) {
    // The object form {"code": …} is refused: the engine's own query never asks for it.
    if (!country.isString()) {
      engineLogError(EngineLogModule::Router,
                     "invalid json response: a country code has wrong format");
      return false;
    }
    // Codes are appended without clearing, so reading twice into the same result repeats them.
    result.countryCodes.push_back(country.asString());
  }
  return true;
}

bool CRouteAsJson::readAdvisor(const Json::Value& route, ServerRouteResult& result) const {
  const Json::Value& advisor = answerMember(route, "advisor");
  if (!isNonEmptyArray(advisor)) {
    engineLogError(EngineLogModule::Router,
                   "invalid json response: invalid or missing 'advisor' field");
    return false;
  }
  // The advisor array is kept as JSON without checking its entries.
  result.advisor = advisor;
  return true;
}

bool CRouteAsJson::readSummary(const Json::Value& route, ServerRouteResult& result) const {
  const Json::Value& summary = answerMember(route, "summary");
  if (!isNonEmptyArray(summary)) {
    engineLogError(EngineLogModule::Router, "invalid json response: invalid 'summary' field");
    return false;
  }
  // Clearing first makes a repeated read replace the names rather than add to them.
  result.summary.clear();
  for (const Json::Value& name : summary) {
    if (!name.isString()) {
      engineLogError(EngineLogModule::Router,
                     "invalid json response: a streen name in summary has wrong format");
      return false;
    }
    result.summary.push_back(name.asString());
  }
  return true;
}

bool CRouteAsJson::readIncidents(const Json::Value& route, ServerRouteResult& result) const {
  const Json::Value& incidents = answerMember(route, "incidents");
  // A null or missing member is accepted and stored as null. Only a present value that is not an
  // array fails, and an empty array is accepted.
  if (!incidents.isNull() && incidents.type() != Json::arrayValue) {
    engineLogError(EngineLogModule::Router,
                   "invalid json response: invalid or missing 'incidents' field");
    return false;
  }
  result.incidents = incidents;
  return true;
}
