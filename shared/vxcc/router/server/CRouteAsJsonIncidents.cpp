/*
 * Lists the traffic incidents that lie along a route. writeRouteIncidents asks the TrafficManager
 * for the incidents on each route element's segment. It keeps each incident id once, and only if
 * the incident can be fetched and lies inside the route's Mercator box. writeIncidents then turns
 * the ids into JSON objects, in order of first appearance along the route.
 */
#include <algorithm>
#include <string>
#include <vector>

#include "shared/vxcc/base/projection/Mercator.h"
#include "shared/vxcc/router/route/CRoute.h"
#include "shared/vxcc/router/server/AnswerTime.h"
#include "shared/vxcc/router/server/CRouteAsJson.h"
#include "shared/vxcc/router/server/IncidentTypeCode.h"
#include "shared/vxcc/traffic/TrafficManager.h"

namespace {

// An incident without times of its own is taken to run half an hour either side of now.
constexpr int64_t kAssumedHalfDurationSeconds = 1800;

// A non-empty given text is passed through unchanged. Otherwise the time at offsetSeconds from now
// is formatted, so -1800 gives the start and +1800 gives the end of the assumed hour.
std::string answerTime(const std::string& given, int64_t offsetSeconds) {
  if (!given.empty()) {
    return given;
  }
  std::string text;
  formatAnswerTime(offsetSeconds, text);
  return text;
}

// The incident fields an answer names: the version, event code, impacting flag, start and
// end times, the delay against typical traffic and the abnormal flag travel in the incident
// tile's carried fields, in their order there.
Json::Value incidentObject(const Incident& incident) {
  Json::Value object(Json::objectValue);
  // The id is written as a string, not as a number.
  object["id"] = std::to_string(incident.id);
  object["version"] = incident.auxNumber1;
  object["type"] = incidentTypeCode(static_cast<uint32_t>(incident.type));
  object["severity"] = incident.severity;
  object["eventCode"] = incident.auxNumber2;
  const vec2<double> degrees = mercatorToGPS(incident.x, incident.y);
  // The Mercator y converts to latitude and x to longitude.
  object["lat"] = degrees.y;
  object["lon"] = degrees.x;
  object["impacting"] = incident.auxFlag1;
  object["startTime"] = answerTime(incident.auxText1, -kAssumedHalfDurationSeconds);
  object["endTime"] = answerTime(incident.auxText2, kAssumedHalfDurationSeconds);
  object["description"] = incident.description;
  object["roadName"] = incident.roadName;
  object["delayKms"] = static_cast<double>(incident.delayKms);
  object["delayMinsFromFreeFlow"] = static_cast<double>(incident.delayMins);
  object["delayMinsFromTypical"] = static_cast<double>(incident.auxValue);
  object["abnormal"] = incident.auxFlag2;
  object["closure"] = incident.closed;
  return object;
}

// The box edges count as inside: an incident exactly on the maximum x is kept.
bool insideBox(const CRoute& route, const Incident& incident) {
  const auto& box = route.mercBBox;
  return box.minimum.x <= incident.x && incident.x <= box.maximum.x &&
         box.minimum.y <= incident.y && incident.y <= box.maximum.y;
}

}  // namespace

void CRouteAsJson::writeRouteIncidents(const CRoute& route, Json::Value& target) const {
  const std::shared_ptr<TrafficManager> traffic = TrafficManager::getInstance();
  if (!traffic) {
    // Without a traffic manager the target gets only this error text, and no incident list is
    // written.
    target["error"] = "TrafficManager not initialized. No incidents available";
    return;
  }
  std::vector<int32_t> incidentIds;
  for (const RouteElement& element : route.elements) {
    std::vector<CustomRoutingItem> onSegment;
    traffic->getIncidentsOnSegment(element.globalSegmentId(), onSegment);
    for (const CustomRoutingItem& item : onSegment) {
      // An id already accepted from an earlier segment is skipped. An incident rejected for lying
      // outside the box is not recorded, so it is fetched and tested again on each later segment
      // that reports it.
      if (std::find(incidentIds.begin(), incidentIds.end(), item.incidentId) != incidentIds.end()) {
        continue;
      }
      Incident incident;
      if (traffic->getIncidentById(item.incidentId, incident) && insideBox(route, incident)) {
        incidentIds.push_back(item.incidentId);
      }
    }
  }
  writeIncidents(target, incidentIds);
}

void CRouteAsJson::writeIncidents(Json::Value& target,
                                  const std::vector<int32_t>& incidentIds) const {
  // An empty list is written as JSON null, not as an empty array.
  if (incidentIds.empty()) {
    target = Json::Value(Json::nullValue);
    return;
  }
  const std::shared_ptr<TrafficManager> traffic = TrafficManager::getInstance();
  // If the manager is gone by now, the target is left as it was.
  if (!traffic) {
    return;
  }
  target = Json::Value(Json::arrayValue);
  for (const int32_t id : incidentIds) {
    Incident incident;
    traffic->getIncidentById(id, incident);
    target.append(incidentObject(incident));
  }
}
