#pragma once

#include <map>
#include <string>
#include <vector>

#include "shared/vxcc/overlays/places/VXTrafficIncidentInfo.h"
#include "shared/vxcc/router/route/CRoute.h"
#include "shared/vxcc/router/vocabulary/VXIncidentIdAndDistance.h"
#include "shared/vxcc/router/vocabulary/VXRouteInfo.h"

// What the host reads about the exposed routes. Each writes its API line first. Answers: 0
// done, 19 no route manager or shutting down, 20 no route or a failed one, 21 nothing of the
// asked kind, 23 no route with the id.

// One geographic route point: longitude, latitude, the height under it and its two marks.
using VXExtendedPointRouteInfo = RouteGpsPoint;

// The position of the current route among the exposed routes; 0 when there is none.
int VX_GetCurrentRouteIndex();
// The id of the exposed route at the index; 0 outside them.
int VX_GetRouteIdFromIndex(int index);
// The route's longest streets or road numbers, and whether every name was read.
int VX_GetRouteSummary(int uniqueId, std::vector<std::string>& texts, bool& complete);
int VX_GetRouteByUniqueIdAsExtendedPoints(int uniqueId,
                                          std::vector<VXExtendedPointRouteInfo>& points);
// Longitude, latitude, longitude, ... of the route's points, in degrees.
int VX_GetRouteByUniqueIdAsGPSPoints(int uniqueId, std::vector<double>& coordinates);
// The traffic incidents along the current route, when it is drawn and has the id, from the
// traveller's position: their distance, time and the length they cover. 20 without such a
// current route, 23 while navigating another route, 11 without traffic data.
int VX_GetRouteByUniqueIdAsIncidentIds(int uniqueId, VXIncidentsOnRoute& incidents);
// The same incidents described for the host; 11 also while their descriptions are not
// available.
int VX_GetIncidentsOnRouteByUniqueId(
    int uniqueId, std::map<VXIncidentIdAndDistance, VXTrafficIncidentInfo>& incidents, int option);
// The interface status of the last computation.
int VX_GetStatusOfLastRouteComputation();
// The codes of the countries the route crosses.
int VX_GetRouteByUniqueIdAsTraversedCountries(int uniqueId, std::vector<std::string>& countries);
int VX_GetRouteInfo(int uniqueId, VXRouteInfo& info);
