/*
 * Computes a reachable area on the device. The request is logged, the solver computes the area,
 * the area is marked as an onboard result and the outcome is logged. The solver's returned code is
 * passed on; both that code and the status on the area are logged, and they may differ.
 */
#include <memory>

#include "shared/vxcc/base/log/EngineLog.h"
#include "shared/vxcc/router/manager/RouteManager.h"

RouteStatus RouteManager::computeDriveHullOnboard(const SRouteSolverInput& input,
                                                  const std::shared_ptr<CDriveHull>& area) {
  const SRouteProfile& profile = input.routeProfile;
  // startGeo holds longitude at index 0, so index 1 is printed first as latitude.
  engineLog(EngineLogModule::Router, "DriveHull Onboard Computation: start (lat,long)=(%f, %f)",
            static_cast<double>(input.startGeo[1]), static_cast<double>(input.startGeo[0]));
  engineLog(EngineLogModule::Router, "Route mode (0-car fast, 1-car short, 2-ped, 3-bike) is %d",
            profile.profile);
  engineLog(EngineLogModule::Router, "%s",
            profile.avoidTollRoads ? "Avoid toll roads." : "Use toll roads.");
  engineLog(EngineLogModule::Router, "%s",
            profile.avoidHighways ? " Avoid highways." : " Use highways.");
  engineLog(EngineLogModule::Router, "%s",
            profile.avoidFerryLines ? " Avoid ferry lines." : " Use ferry lines.");

  const RouteStatus code = solver_.DriveHullOnboard(input, area);
  // The solver leaves the source to its caller; the tile retry repeats only areas computed
  // on the device.
  area->source = CRouterOutput::kSourceOnboard;

  engineLog(EngineLogModule::Router, "DriveHull Points Onboard Computation finished.");
  engineLog(EngineLogModule::Router, " The internal status code is %d %s", area->status,
            getRouteStatusName(area->status));
  engineLog(EngineLogModule::Router, "DriveHull Points Onboard Computation finished.");
  engineLog(EngineLogModule::Router, " The internal status code is %d %s", code,
            getRouteStatusName(code));
  // Success here is judged by the area's own status, not by the returned code.
  engineLog(EngineLogModule::Router, "DriveHull Countours %s",
            area->status == eSUCCESS ? "successful." : "failed.");
  return code;
}
