/*
 * Commands that put blocks on the current route or lift them, for a traffic incident or for the
 * road ahead. Each one gets the route manager of an initialised engine and reads the traveller's
 * matched position and segment. It passes these to the manager together with the block. It then
 * invalidates the drawn routes so the next update rebuilds them.
 */
#include "shared/vxcc/interface/navigation/VXRouteBlockInterface.h"

#include "shared/vxcc/base/log/VXApiLog.h"
#include "shared/vxcc/base/numbers/SaturatingTruncate.h"
#include "shared/vxcc/interface/navigation/VXRouteContext.h"
#include "shared/vxcc/router/manager/RouteManager.h"

int VX_BlockIncident(int incidentId) {
  vxApiLog("VX_BlockIncident %d", incidentId);
  RouteManager* manager = initializedRouteManager();
  if (manager == nullptr) {
    return 0;
  }
  const TravellerPosition position = travellerPosition();
  // When the manager refuses the incident, the call returns 0 before the drawn routes are touched,
  // so they are invalidated only when a block is posted.
  if (!manager->blockIncident(position.longitude, position.latitude, position.segment,
                              incidentId)) {
    return 0;
  }
  invalidateDrawnRoutes();
  return 1;
}

int VX_UnBlockIncident(int incidentId) {
  vxApiLog("VX_UnBlockIncident %d", incidentId);
  RouteManager* manager = initializedRouteManager();
  if (manager == nullptr) {
    return 0;
  }
  const TravellerPosition position = travellerPosition();
  if (!manager->unblockIncident(position.longitude, position.latitude, position.segment,
                                incidentId)) {
    return 0;
  }
  invalidateDrawnRoutes();
  return 1;
}

void VX_BlockRoads(double metres) {
  vxApiLog("VX_BlockRoads %g", metres);
  RouteManager* manager = initializedRouteManager();
  if (manager == nullptr) {
    return;
  }
  const TravellerPosition position = travellerPosition();
  // saturatingTruncate drops the fraction, so 250.7 metres becomes 250.
  manager->blockRoads(position.longitude, position.latitude, position.segment,
                      saturatingTruncate(metres));
  invalidateDrawnRoutes();
}

void VX_UnBlockAllRoads() {
  vxApiLog("VX_UnBlockAllRoads");
  RouteManager* manager = initializedRouteManager();
  if (manager == nullptr) {
    return;
  }
  const TravellerPosition position = travellerPosition();
  // The road calls report no result, and they invalidate the drawn routes whenever the engine is
  // initialised.
  manager->unblockAllRoads(position.longitude, position.latitude, position.segment);
  invalidateDrawnRoutes();
}
