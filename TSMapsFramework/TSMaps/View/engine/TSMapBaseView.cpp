/*
 * Connects the map base view to the engine's C interface. Coordinate conversions shift engine
 * points by the view's frame origin. The visible region comes from the engine while the map is
 * visible and from the cache otherwise. Taps enter at handleTapAtPoint, which tries a
 * non-clustering custom place first, then clusters, traffic incidents and single places, turning
 * engine records into framework objects for the delegate. A missing delegate only skips the
 * report: the tap still counts as handled.
 */
#include "TSMapsFramework/TSMaps/View/engine/TSMapBaseView.h"

#include <algorithm>
#include <vector>

#include "TSMapsFramework/TSMaps/Common/places/TSAnnotation.h"
#include "TSMapsFramework/TSMaps/Common/places/TSMapCustomPOI.h"
#include "TSMapsFramework/TSMaps/Common/places/TSMapPOI.h"
#include "TSMapsFramework/TSMaps/Common/bridge/TSMapUtils.h"
#include "TSMapsFramework/TSMaps/Common/places/TSPOICluster.h"
#include "TSMapsFramework/TSMaps/Common/route/TSTrafficIncident.h"
#include "TSMapsFramework/TSMaps/Common/bridge/TSUtils.h"
#include "TSMapsFramework/TSMaps/View/settings/TSMapViewCacheState.h"
#include "TSMapsFramework/TSMaps/View/TSMapViewManager.h"
#include "shared/vxcc/interface/navigation/VXTrafficInterface.h"
#include "shared/vxcc/interface/overlays/VXCustomPoiInterface.h"
#include "shared/vxcc/interface/view/VXCameraInterface.h"
#include "shared/vxcc/interface/view/VXCoordinateInterface.h"

namespace {

// Search radii of the tap dispatch, in points.
constexpr double kClusterRadius = 16.0;
// The on-top check and handleAnnotationTap use the same radius, so both find the same place.
constexpr double kCustomPlaceRadius = 32.0;
constexpr double kIncidentRadius = 6.0;
constexpr double kClusterIncidentRadius = 16.0;
// Cluster layers of the engine's answer.
constexpr int kPlaceClusterLayer = 0;
constexpr int kTrafficClusterLayer = 1;
// Custom places of a higher class never join a cluster grid.
constexpr int32_t kHighestClusteredClass = 3;
// Incidents of a traffic cluster are reported from this zoom level on.
constexpr float kTrafficClusterZoom = 13.0f;

// Moves the element at `index` to the front; an index outside the list changes nothing.
template <class T>
void moveToFront(std::vector<T>& list, std::size_t index) {
  // For example, [a, b, c, d] with index 2 becomes [c, a, b, d]; the other elements keep their
  // order.
  if (index < list.size()) {
    std::rotate(list.begin(), list.begin() + static_cast<std::ptrdiff_t>(index),
                list.begin() + static_cast<std::ptrdiff_t>(index) + 1);
  }
}

}  // namespace

TSMapBaseView::TSMapBaseView(const platform::Rect& frame) : TSGLView(frame) {}

// Callers get null when the view's drawing context did not come up, and the view is then released
// here.
std::shared_ptr<TSMapBaseView> TSMapBaseView::create(const platform::Rect& frame) {
  std::shared_ptr<TSMapBaseView> view(new TSMapBaseView(frame));
  return view->contextReady() ? view : nullptr;
}

std::shared_ptr<TSMapView> TSMapBaseView::mapViewOnScreen() {
  return TSMapViewManager::sharedInstance().mapViewOnScreen();
}

// Gives 0 when no vector map view is on screen.
float TSMapBaseView::zoomLevelOnScreen() {
  // The view on screen is the one the engine shows, so its zoom is the engine's.
  return TSMapViewManager::sharedInstance().vectorMapViewOnScreen() != nullptr ? VX_GetZoom()
                                                                               : 0.0f;
}

// While the map is hidden, the cached region stands in, or a default region when there is no
// cache. Note that the engine writes longitude before latitude.
TSCoordinateRegion TSMapBaseView::visibleRegion() const {
  if (mapVisible_) {
    TSCoordinateRegion region;
    VX_GetViewPositionGPS(&region.center.longitude, &region.center.latitude);
    region.zoomLevel = VX_GetZoom();
    return region;
  }
  return currentCache_ != nullptr ? currentCache_->tsRegionCurrentRegion() : TSCoordinateRegion{};
}

// The cache is written whether or not the map is showing, so a hidden map keeps the region; the
// engine is moved only while the map is visible.
void TSMapBaseView::setVisibleRegion(const TSCoordinateRegion& region) {
  if (currentCache_ != nullptr) {
    currentCache_->setTsRegionCurrentRegion(region);
  }
  if (mapVisible_) {
    VX_SetViewPosition(region.center.longitude, region.center.latitude, 0, 500);
    VX_SetZoom(region.zoomLevel, 0, 500);
  }
}

std::optional<TSMapAnnotationObject> TSMapBaseView::poiWithID(int identifier) const {
  const auto found = currentAnnotations_.find(identifier);
  if (found == currentAnnotations_.end()) {
    return std::nullopt;
  }
  return found->second;
}

// Engine points are relative to this view. Adding the frame origin puts them in the superview's
// coordinates, and coordinateForScreenPoint subtracts it again.
platform::Point TSMapBaseView::screenPointForLocation(const platform::Location& coordinate) const {
  platform::Point point;
  VX_GPSToScreen(coordinate.longitude, coordinate.latitude, &point.x, &point.y);
  const platform::Point origin = frame().origin;
  return {point.x + origin.x, point.y + origin.y};
}

// Goes through Mercator coordinates instead of the engine's direct GPS-to-screen conversion.
platform::Point TSMapBaseView::screenPointForCoordinate(
    const platform::Location& coordinate) const {
  double mercatorX = 0;
  double mercatorY = 0;
  VX_GPSToMercator(coordinate.longitude, coordinate.latitude, &mercatorX, &mercatorY);
  platform::Point point;
  VX_MercatorToScreen(mercatorX, mercatorY, &point.x, &point.y);
  const platform::Point origin = frame().origin;
  return {point.x + origin.x, point.y + origin.y};
}

platform::Location TSMapBaseView::coordinateForScreenPoint(platform::Point point) const {
  const platform::Point origin = frame().origin;
  platform::Location coordinate;
  VX_ScreenToGPS(point.x - origin.x, point.y - origin.y, &coordinate.longitude,
                 &coordinate.latitude);
  return coordinate;
}

// Below annotationTapZoomLimit_ the tap is left unhandled, whatever lies under it.
bool TSMapBaseView::handleTapAtPoint(platform::Point point) {
  if (visibleRegion().zoomLevel < annotationTapZoomLimit_) {
    return false;
  }
  // A place that never clusters is drawn over the map's own places and their clusters, so a
  // cluster of those nearby must not take the tap from it.
  VXCustomPOIInfo onTop;
  // This is the same search as in handleAnnotationTap, which then reports the place found here.
  if (VX_GetCustomPOI(point.x, point.y, kCustomPlaceRadius, &onTop) == 1 &&
      onTop.clusterClass > kHighestClusteredClass) {
    return handleAnnotationTap(point);
  }
  std::map<int, VXClusterPOIs> clusters;
  // A traffic cluster wins over a place cluster. If the traffic mode hides incidents, the tap is
  // left unhandled even when a place cluster lies under it; clusters found only on other layers
  // also leave it unhandled.
  if (VX_GetAllLayersClustersPOIs(point.x, point.y, &clusters, kClusterRadius) == 1) {
    const VXClusterPOIs* trafficCluster = nullptr;
    const VXClusterPOIs* placeCluster = nullptr;
    for (const auto& [layer, cluster] : clusters) {
      if (layer == kTrafficClusterLayer) {
        trafficCluster = &cluster;
      } else if (layer == kPlaceClusterLayer) {
        placeCluster = &cluster;
      }
    }
    if (trafficCluster != nullptr) {
      if (!TSUtils::shouldShowIncidentsForTrafficMode(trafficMode_)) {
        return false;
      }
      handleTapOnTrafficCluster(*trafficCluster);
      return true;
    }
    if (placeCluster != nullptr) {
      handleTapOnCluster(*placeCluster);
      return true;
    }
    return false;
  }
  // When there is no cluster, a single incident is tried before single places, and only if the
  // traffic mode shows incidents.
  if (TSUtils::shouldShowIncidentsForTrafficMode(trafficMode_) &&
      handleTrafficIncidentTapOnPoint(point)) {
    return true;
  }
  return handleAnnotationTap(point);
}

// A custom place under the point takes the tap even when its id is unknown or no delegate is set.
// The stored object decides which report is sent.
bool TSMapBaseView::handleAnnotationTap(platform::Point point) {
  VXCustomPOIInfo customPlace;
  if (VX_GetCustomPOI(point.x, point.y, kCustomPlaceRadius, &customPlace) == 1) {
    const std::optional<TSMapAnnotationObject> object = poiWithID(customPlace.id);
    if (object.has_value()) {
      const std::shared_ptr<TSMapView> mapView = mapViewOnScreen();
      if (const auto* annotation = std::get_if<std::shared_ptr<TSAnnotation>>(&*object)) {
        if (delegate_ != nullptr) {
          delegate_->mapViewDidSelectAnnotation(mapView.get(), *annotation);
        }
      } else if (const auto* place = std::get_if<std::shared_ptr<TSMapCustomPOI>>(&*object)) {
        if (delegate_ != nullptr) {
          delegate_->mapViewDidSelectCustomPOI(mapView.get(), *place);
        }
      }
    }
    return true;
  }
  VXMapPOIInfo mapPlace;
  // The map's own place is asked for only when no custom place is found.
  if (VX_GetPOI(point.x, point.y, &mapPlace) == 1) {
    const std::shared_ptr<TSMapPOI> place = TSMapUtils::mapPOI(mapPlace);
    if (delegate_ != nullptr) {
      delegate_->mapViewDidSelectMapPOI(mapViewOnScreen().get(), place);
    }
    return true;
  }
  return false;
}

// An incident found below trafficIncidentsZoomThreshold_ is ignored, so the tap falls through to
// handleAnnotationTap.
bool TSMapBaseView::handleTrafficIncidentTapOnPoint(platform::Point point) {
  VXTrafficIncidentInfo incident;
  if (!VX_GetTrafficIncidentPOI(point.x, point.y, 1, incident, kIncidentRadius)) {
    return false;
  }
  if (zoomLevelOnScreen() < static_cast<float>(trafficIncidentsZoomThreshold_)) {
    return false;
  }
  const std::shared_ptr<TSTrafficIncident> report =
      TSUtils::trafficIncidentWithVXTrafficIncidentInfo(incident);
  if (delegate_ != nullptr) {
    delegate_->mapViewDidTapTrafficIncident(mapViewOnScreen().get(), report);
  }
  return true;
}

// Custom places are rebuilt from their ids alone. The tapped entry, at selectedIndex in whichever
// list the cluster belongs to, is moved to the front.
void TSMapBaseView::handleTapOnCluster(const VXClusterPOIs& cluster) {
  std::vector<std::shared_ptr<TSMapCustomPOI>> customPlaces;
  customPlaces.reserve(cluster.customPOIs.size());
  for (const VXCustomPOIInfo& record : cluster.customPOIs) {
    auto place = TSMapCustomPOI::mapCustomPOI();
    place->setIdentifier(record.id);
    customPlaces.push_back(std::move(place));
  }
  std::vector<std::shared_ptr<TSMapPOI>> mapPlaces;
  mapPlaces.reserve(cluster.mapPOIs.size());
  for (const VXMapPOIInfo& record : cluster.mapPOIs) {
    mapPlaces.push_back(TSMapUtils::mapPOI(record));
  }
  if (cluster.isCustomPOICluster) {
    moveToFront(customPlaces, cluster.selectedIndex);
  } else {
    moveToFront(mapPlaces, cluster.selectedIndex);
  }
  auto report = TSPOICluster::poiCluster();
  report->setCustomPOIList(std::move(customPlaces));
  report->setMapPOIList(std::move(mapPlaces));
  report->setIsCustomPOICluster(cluster.isCustomPOICluster);
  if (delegate_ != nullptr) {
    delegate_->mapViewDidSelectPOICluster(mapViewOnScreen().get(), report);
  }
}

// Below zoom 13 nothing is reported, though handleTapAtPoint still counts the tap as handled.
void TSMapBaseView::handleTapOnTrafficCluster(const VXClusterPOIs& cluster) {
  if (zoomLevelOnScreen() < kTrafficClusterZoom) {
    return;
  }
  std::vector<std::shared_ptr<TSTrafficIncident>> incidents;
  // The engine is searched at each record's position for its full incident, and records with none
  // are skipped, so the delegate may get an empty list. The record's id replaces the incident's
  // own.
  for (const VXCustomPOIInfo& record : cluster.customPOIs) {
    VXTrafficIncidentInfo incident;
    if (VX_GetTrafficIncidentPOIByPos(record.x, record.y, 1, incident, kClusterIncidentRadius)) {
      auto report = TSUtils::trafficIncidentWithVXTrafficIncidentInfo(incident);
      report->setIncidentId(record.id);
      incidents.push_back(std::move(report));
    }
  }
  if (delegate_ != nullptr) {
    delegate_->mapViewDidTapTrafficIncidentsCluster(mapViewOnScreen().get(), incidents);
  }
}
