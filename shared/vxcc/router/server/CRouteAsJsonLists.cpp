/*
 * Writes route lists as JSON arrays. Summary names, corridor pages and country codes always
 * replace the target with an array, even an empty one. Segment ids are written only when the route
 * has elements. Countries go out as plain strings, or as {"code": …} objects when the caller's
 * flags ask for kCountryObjects.
 */
#include "shared/vxcc/router/route/CRoute.h"
#include "shared/vxcc/router/server/CRouteAsJson.h"
#include "shared/vxcc/router/server/RouteAnswerFlags.h"

void CRouteAsJson::writeSummary(const CRoute& route, Json::Value& target) const {
  target = Json::Value(Json::arrayValue);
  for (const std::string& name : route.summary)
    target.append(name);
}

void CRouteAsJson::writeCorridorPages(const CRoute& route, Json::Value& target) const {
  target = Json::Value(Json::arrayValue);
  for (const int32_t page : route.corridorPages)
    target.append(static_cast<Json::UInt>(page));
}

void CRouteAsJson::writeCountries(const CRoute& route, uint32_t flags, Json::Value& target) const {
  target = Json::Value(Json::arrayValue);
  for (const std::string& code : route.countryCodes) {
    if (flags & RouteAnswerFlags::kCountryObjects) {
      // append returns the stored element, so the code is set on the object inside the array.
      target.append(Json::Value(Json::objectValue))["code"] = code;
    } else {
      target.append(code);
    }
  }
}

void CRouteAsJson::writeSegments(const CRoute& route, Json::Value& target) const {
  // With no elements the target is left untouched rather than set to an empty array.
  if (route.elements.empty())
    return;
  target = Json::Value(Json::arrayValue);
  for (const RouteElement& element : route.elements)
    target.append(element.globalSegmentId());
}
