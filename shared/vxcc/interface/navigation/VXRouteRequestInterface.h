#pragma once

#include <string>

#include "shared/vxcc/router/vocabulary/VXJsonAnswer.h"
#include "shared/vxcc/router/vocabulary/VXRouteRequest.h"
#include "shared/vxcc/router/vocabulary/VXViaPoint.h"

// Route requests and via points. Each writes its API line first; a request whose positions
// are not finite numbers posts nothing.

// Asks the route manager for the routes of the request; the map shows them. With
// `zoomToRoute` and the request's draw switch the view may later be fitted to the request's
// start and destination.
void VX_SetRoute(const VXRouteRequest& request, bool zoomToRoute);
// The same from separate positions in degrees and the rest of a request.
void VX_SetRouteLongLat(double startLongitude, double startLatitude, double destinationLongitude,
                        double destinationLatitude, int connectionMode, int routeMode,
                        int optionBits, bool zoomToRoute, const VXRouteRequestOptions& options);
// A route along the first route or track of a GPX file. The path may be null.
void VX_SetRouteFromGpxFile(const char* path, int routeMode, int computeFlags);
// The host tells whether the device reaches the internet (0 not).
void VX_InformAboutInternetStatus(int status);
// Inserts the via point after the via point `afterId` (at the front when none has that
// identifier) and computes the current route again from the traveller's position.
void VX_AddViaPoint(const VXViaPoint& viaPoint, int afterId);
void VX_RemoveViaPoint(int viaPointId);
// A request in the route server's form ("calcroute?start=…", "DriveHull?…", "echo?…"),
// answered on the device; the server-like-computation-complete callback tells when.
void VX_SetRouteByOnboardRequest(const std::string& request);
// The answer of the last server-like request: 0, or 20 when there is none or the engine is
// not initialised.
int VX_GetOnboardJsonAnswer(VXJsonAnswer& answer);
