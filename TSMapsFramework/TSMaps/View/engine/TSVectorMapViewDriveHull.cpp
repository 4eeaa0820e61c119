// The area reachable from a place within a budget of time, distance or energy. The engine
// computes it on its routing thread and its overlay shows it once ready; this view asks for
// it, keeps the request in its saved state and answers point and box questions about it.

#include <vector>

#include "TSMapsFramework/TSMaps/Common/log/TSLogger.h"
#include "TSMapsFramework/TSMaps/Common/bridge/TSUtils.h"
#include "TSMapsFramework/TSMaps/View/settings/TSMapViewCacheState.h"
#include "TSMapsFramework/TSMaps/View/engine/TSVectorMapView.h"
#include "shared/vxcc/interface/overlays/VXObjectInterface.h"
#include "shared/vxcc/interface/view/VXCoordinateInterface.h"

namespace {

// The engine's energy unit, the only one that reads a consumption table.
constexpr int kEnergyUnit = 2;

}  // namespace

void TSVectorMapView::displayDriveHullWithSettings(
    const std::shared_ptr<TSDriveHullSettings>& settings) {
  if (settings == nullptr) {
    clearDriveHullDisplay();
    return;
  }
  const platform::Location centre = settings->centerLocation();
  tsLog(TSLogLevelDebug,
        "Display drivehull with transport mode:%ld unit: %ld connection mode: %ld center "
        "location: (%f,%f)",
        static_cast<long>(settings->transportMode()), static_cast<long>(settings->unit()),
        static_cast<long>(settings->connectionMode()), centre.latitude, centre.longitude);
  currentCache()->setDriveHullSettingsCache(settings);
  if (!mapVisible()) {
    return;
  }
  VX_DriveHullSwitch(true);
  const int transportMode = TSUtils::vxTransportModeForTSTransportMode(settings->transportMode());
  const int unit = TSUtils::vxUnitForTSDriveHullUnit(settings->unit());
  const int routeSystem =
      TSUtils::vxRouteSystemForTSRouteConnectionMode(settings->connectionMode());
  double x = 0.0;
  double y = 0.0;
  VX_GPSToMercator(centre.longitude, centre.latitude, &x, &y);
  const std::vector<float> consumption =
      unit == kEnergyUnit ? settings->wattHour() : std::vector<float>();
  // The engine answers whether it started; the overlay shows the area once computed.
  VX_SetDriveHull(transportMode, unit, routeSystem, static_cast<float>(settings->range()), &x, &y,
                  consumption, settings->isRoundTrip());
}

void TSVectorMapView::clearDriveHullDisplay() {
  currentCache()->setDriveHullSettingsCache(nullptr);
  if (mapVisible()) {
    VX_DriveHullSwitch(false);
  }
}

bool TSVectorMapView::isDriveHullDisplayedInBoundingBox(const TSBoundingBox& box) const {
  VXBoundingBox record = TSUtils::vxBoundingBoxForBoundingBox(box);
  return VX_GetDriveHullBoundingBox(&record);
}

bool TSVectorMapView::isCoordinateInsideDriveHullPolygon(platform::Location coordinate) const {
  double x = 0.0;
  double y = 0.0;
  VX_GPSToMercator(coordinate.longitude, coordinate.latitude, &x, &y);
  constexpr int kInside = 1;
  return VX_GetPointToDriveHullPosition(&x, &y) == kInside;
}

void TSVectorMapView::cacheStateRevertDriveHull() {
  if (const auto settings = currentCache()->driveHullSettingsCache()) {
    displayDriveHullWithSettings(settings);
  } else {
    clearDriveHullDisplay();
  }
}
