#pragma once

#include <memory>
#include <utility>

#include "TSMapsFramework/TSMaps/Common/geometry/TSCoordinateRegion.h"

class TSMapView;
class TSVectorMapView;

// The tag of a map view's engine-backed subview.
inline constexpr int kTSVectorMapViewTag = 100;

// The registry of the engine-backed view on screen, for the process: the engine's reports
// and the views' reports to their delegates name the map view on screen through it, and a
// map view coming on screen stops the one that was there. Views are held weakly, so a
// view that is gone reads as none. Main thread only.
class TSMapViewManager {
 public:
  // Created on first use, kept for the process.
  static TSMapViewManager& sharedInstance();

  std::shared_ptr<TSVectorMapView> vectorMapViewOnScreen() const {
    return vectorMapViewOnScreen_.lock();
  }
  // Set by an engine-backed view when it starts rendering, with the map view holding it;
  // empty pointers clear the registry.
  void setVectorMapViewOnScreen(std::weak_ptr<TSVectorMapView> view,
                                std::weak_ptr<TSMapView> holdingMapView);
  // The map view holding the engine-backed view on screen; none while that view is gone
  // or none was ever on screen.
  std::shared_ptr<TSMapView> mapViewOnScreen() const;

  // The engine-backed view of a map view: its subview tagged kTSVectorMapViewTag. Callers
  // include both view headers.
  template <class MapView>
  static std::shared_ptr<TSVectorMapView> vectorMapViewForMapView(MapView& mapView) {
    return std::dynamic_pointer_cast<TSVectorMapView>(mapView.viewWithTag(kTSVectorMapViewTag));
  }

  // The map view of the routing service, which draws routes; written by that service.
  std::shared_ptr<TSMapView> routingServiceMapView() const { return routingServiceMapView_.lock(); }
  void setRoutingServiceMapView(std::weak_ptr<TSMapView> mapView) {
    routingServiceMapView_ = std::move(mapView);
  }

  // Whether the two regions are one: latitudes, longitudes and zoom levels each differ by
  // at most 1e-11, the zoom difference taken in single precision. A region holding NaN
  // equals none.
  static bool isMapRegionEqualToRegion(const TSCoordinateRegion& region,
                                       const TSCoordinateRegion& otherRegion);

 private:
  std::weak_ptr<TSVectorMapView> vectorMapViewOnScreen_;
  std::weak_ptr<TSMapView> mapViewOnScreen_;
  std::weak_ptr<TSMapView> routingServiceMapView_;
};
