/*
 * Keeps, for the whole process, which engine-backed view is on screen and which public map view
 * holds it, both as weak references, and compares map regions within a fixed tolerance.
 */
#include "TSMapsFramework/TSMaps/View/TSMapViewManager.h"

#include <cmath>

TSMapViewManager& TSMapViewManager::sharedInstance() {
  // Built on first use and never deleted, so it outlives other static objects torn down at exit.
  static auto* const manager = new TSMapViewManager();
  return *manager;
}

void TSMapViewManager::setVectorMapViewOnScreen(std::weak_ptr<TSVectorMapView> view,
                                                std::weak_ptr<TSMapView> holdingMapView) {
  vectorMapViewOnScreen_ = std::move(view);
  mapViewOnScreen_ = std::move(holdingMapView);
}

std::shared_ptr<TSMapView> TSMapViewManager::mapViewOnScreen() const {
  // The holding map view is reported only while the engine-backed view is still alive.
  if (vectorMapViewOnScreen_.expired()) {
    return nullptr;
  }
  return mapViewOnScreen_.lock();
}

bool TSMapViewManager::isMapRegionEqualToRegion(const TSCoordinateRegion& region,
                                                const TSCoordinateRegion& otherRegion) {
  constexpr double kTolerance = 1e-11;
  const float zoomDifference = region.zoomLevel - otherRegion.zoomLevel;
  return std::fabs(region.center.latitude - otherRegion.center.latitude) <= kTolerance &&
         std::fabs(region.center.longitude - otherRegion.center.longitude) <= kTolerance &&
         std::fabs(static_cast<double>(zoomDifference)) <= kTolerance;
}
