/*
 * Host entry points that start route computations, edit via points and pass server-style requests
 * to the route manager. A request is first checked for finite coordinates. The renderer is then
 * prepared: the fit-to-route switch, a tile refresh, idle search results freed and an optional
 * route box. Only after that does the manager start computing. Via-point edits instead pass the
 * traveller's matched position and invalidate the drawn routes. The internet status needs only a
 * present manager; the other calls need the route manager of an initialised engine.
 */
#include "shared/vxcc/interface/navigation/VXRouteRequestInterface.h"

#include <algorithm>
#include <cmath>

#include "shared/vxcc/base/log/VXApiLog.h"
#include "shared/vxcc/base/numbers/SaturatingTruncate.h"
#include "shared/vxcc/base/projection/Mercator.h"
#include "shared/vxcc/interface/engine/VXLiveObjects.h"
#include "shared/vxcc/interface/navigation/VXRouteContext.h"
#include "shared/vxcc/render/MapRenderer.h"
#include "shared/vxcc/router/manager/RouteManager.h"
#include "shared/vxcc/router/manager/SRouteManagerInput.h"
#include "shared/vxcc/search/MapSearch.h"
#include "shared/vxcc/state/VXEngineState.h"
#include "shared/vxcc/view/VXViewState.h"

namespace {

// The request's draw switch: the route is to be shown.
constexpr std::size_t kDrawSwitch = 3;
// VX_GetOnboardJsonAnswer's answer without an answer to give.
constexpr int kNoJsonAnswer = 20;

// A NaN or infinite value in either coordinate rejects the position.
bool isFinitePosition(double longitude, double latitude) {
  return std::isfinite(longitude) && std::isfinite(latitude);
}

// An empty via-point list passes, because all_of over no elements is true. A non-finite start,
// destination or via point rejects the whole request.
bool hasFinitePositions(const VXRouteRequest& request) {
  return isFinitePosition(request.startLongitude, request.startLatitude) &&
         isFinitePosition(request.destinationLongitude, request.destinationLatitude) &&
         std::all_of(
             request.options.viaPoints.begin(), request.options.viaPoints.end(),
             [](const VXViaPoint& via) { return isFinitePosition(via.longitude, via.latitude); });
}

// Builds the bounding box of start and destination in integer Mercator units, taking min and max
// per axis so the order of the ends does not matter. For example, start (100, 50) and destination
// (80, 70) give {80, 50, 100, 70}.
MercatorBox boxOfEnds(const VXRouteRequest& request) {
  const vec2<double> start = gpsToMercator(request.startLongitude, request.startLatitude);
  const vec2<double> destination =
      gpsToMercator(request.destinationLongitude, request.destinationLatitude);
  // saturatingTruncate clamps a coordinate beyond the int range instead of overflowing.
  const int startX = saturatingTruncate(start.x);
  const int startY = saturatingTruncate(start.y);
  const int destinationX = saturatingTruncate(destination.x);
  const int destinationY = saturatingTruncate(destination.y);
  return {std::min(startX, destinationX), std::min(startY, destinationY),
          std::max(startX, destinationX), std::max(startY, destinationY)};
}

// What every route request does first: the tiles are drawn again and an idle search lets go
// of its results.
void freeForRouting(MapRenderer& renderer) {
  renderer.refreshRenderTiles();
  if (MapSearch* search = VXEngineState::instance().mapSearch) {
    search->freeResultsWhenIdle();
  }
}

}  // namespace

void VX_SetRoute(const VXRouteRequest& request, bool zoomToRoute) {
  vxApiLog("VX_SetRoute ibZoomToRoute %d", zoomToRoute ? 1 : 0);
  RouteManager* manager = initializedRouteManager();
  // On either failure the request is dropped without a trace, and nothing on the renderer changes.
  if (manager == nullptr || !hasFinitePositions(request)) {
    return;
  }
  // initializedRouteManager returned non-null only because initializedRenderer did, so the
  // renderer exists here.
  MapRenderer& renderer = *initializedRenderer();
  // This is set on every request, so passing false turns off a fit left on by an earlier call.
  renderer.setFitBoundsEnabled(zoomToRoute);
  freeForRouting(renderer);
  SRouteManagerInput input;
  input.reset();
  input.fromRouteRequest(request);
  input.continueWord = 0;
  // The route box is replaced only for requests with the draw switch; otherwise the renderer keeps
  // its previous box.
  if (request.options.requestSwitches[kDrawSwitch]) {
    renderer.setRouteBox(boxOfEnds(request));
  }
  manager->startNewComputation(input);
  // Rendering is allowed again after each request, which overrides an earlier
  // VX_AllowRouteRendering(0). The drawn routes are then invalidated and a redraw is raised.
  renderer.routeLayer().setRouteRenderingAllowed(true);
  renderer.routeLayer().invalidateRoutes();
  VXEngineState::instance().raiseRedraw();
}

void VX_SetRouteLongLat(double startLongitude, double startLatitude, double destinationLongitude,
                        double destinationLatitude, int connectionMode, int routeMode,
                        int optionBits, bool zoomToRoute, const VXRouteRequestOptions& options) {
  vxApiLog("VX_SetRouteLongLat");
  VXRouteRequest request;
  request.startLongitude = startLongitude;
  request.startLatitude = startLatitude;
  request.destinationLongitude = destinationLongitude;
  request.destinationLatitude = destinationLatitude;
  request.connectionMode = connectionMode;
  request.routeMode = routeMode;
  request.optionBits = optionBits;
  request.options = options;
  VX_SetRoute(request, zoomToRoute);
}

void VX_SetRouteFromGpxFile(const char* path, int routeMode, int computeFlags) {
  vxApiLog("VX_SetRouteFromGpxFile %s %d %d", vxApiText(path), routeMode, computeFlags);
  MapRenderer* renderer = initializedRenderer();
  // The path and all three engine objects are checked before the renderer is touched.
  if (path == nullptr || renderer == nullptr || initializedRouteManager() == nullptr ||
      presentMatcher() == nullptr) {
    return;
  }
  freeForRouting(*renderer);
  // Loading the file's routes and tracks and routing along the first comes with the GPX store.
}

void VX_InformAboutInternetStatus(int status) {
  vxApiLog("VX_InformAboutInternetStatus %d", status);
  if (RouteManager* manager = presentRouteManager()) {
    // Any non-zero status counts as reaching the internet.
    manager->informAboutInternetStatus(status != 0);
  }
}

void VX_AddViaPoint(const VXViaPoint& viaPoint, int afterId) {
  vxApiLog("VX_AddViaPoint: longitude %g latitude %g %d %d", viaPoint.longitude, viaPoint.latitude,
           viaPoint.identifier, afterId);
  RouteManager* manager = initializedRouteManager();
  // A via point with a non-finite position is dropped before the manager sees it.
  if (manager == nullptr || !isFinitePosition(viaPoint.longitude, viaPoint.latitude)) {
    return;
  }
  // Outside navigation the position passed is zeros with an empty segment.
  const TravellerPosition position = travellerPosition();
  manager->addViaPoint(position.longitude, position.latitude, position.segment, viaPoint, afterId);
  invalidateDrawnRoutes();
}

void VX_RemoveViaPoint(int viaPointId) {
  vxApiLog("VX_RemoveViaPoint: unique Id %d", viaPointId);
  RouteManager* manager = initializedRouteManager();
  if (manager == nullptr) {
    return;
  }
  const TravellerPosition position = travellerPosition();
  manager->removeViaPoint(position.longitude, position.latitude, position.segment, viaPointId);
  invalidateDrawnRoutes();
}

void VX_SetRouteByOnboardRequest(const std::string& request) {
  vxApiLog("VX_SetRouteByOnboardRequest %s", request.c_str());
  RouteManager* manager = initializedRouteManager();
  if (manager == nullptr) {
    return;
  }
  // The renderer exists because the manager was found through initializedRouteManager.
  freeForRouting(*initializedRenderer());
  manager->startServerRequest(request);
}

int VX_GetOnboardJsonAnswer(VXJsonAnswer& answer) {
  vxApiLog("VX_GetOnboardJsonAnswer");
  RouteManager* manager = initializedRouteManager();
  // A missing manager and a failed copy of the last answer both give kNoJsonAnswer.
  if (manager == nullptr || !manager->copyLastJsonAnswer(answer)) {
    return kNoJsonAnswer;
  }
  return 0;
}
