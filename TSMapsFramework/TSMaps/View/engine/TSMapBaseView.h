#pragma once

#include <map>
#include <memory>
#include <optional>
#include <variant>

#include "TSMapsFramework/TSMaps/Common/geometry/TSCoordinateRegion.h"
#include "TSMapsFramework/TSMaps/View/render/TSGLView.h"
#include "TSMapsFramework/TSMaps/View/TSMapViewDelegate.h"
#include "shared/vxcc/overlays/clusters/VXClusterPOIs.h"

class TSMapViewCacheState;

// What the map view put on the engine under one identifier.
using TSMapAnnotationObject =
    std::variant<std::shared_ptr<TSAnnotation>, std::shared_ptr<TSMapCustomPOI>>;

// What every engine-backed map view needs besides drawing: its delegate, the annotations
// and custom places it put on the engine, the state it keeps while another view has the
// engine, its visible region, the conversions between coordinates and view points, and
// the dispatch of a single tap to clusters, traffic incidents, annotations, custom places
// and the map's own places. Only the view on screen (mapVisible) talks to the engine;
// the others answer from and write to their saved state. Reports go to the delegate with
// the public map view on screen first. Main thread only.
class TSMapBaseView : public TSGLView {
 public:
  static std::shared_ptr<TSMapBaseView> create(const platform::Rect& frame);
  const char* className() const override { return "TSMapBaseView"; }

  // Not owned: a delegate resets itself before it goes.
  TSMapViewDelegate* delegate() const { return delegate_; }
  void setDelegate(TSMapViewDelegate* delegate) { delegate_ = delegate; }

  bool isInNavigationMode() const { return inNavigationMode_; }
  void setIsInNavigationMode(bool navigating) { inNavigationMode_ = navigating; }

  // While visible the engine's centre and zoom; otherwise the saved region, zero without
  // saved state.
  TSCoordinateRegion visibleRegion() const;
  // Saved, and while visible sent to the engine without animation.
  void setVisibleRegion(const TSCoordinateRegion& region);

  // The stored bearing; the engine-backed view answers and sets the engine's.
  virtual float bearing() const { return bearing_; }
  virtual void setBearing(float bearing) { bearing_ = bearing; }

  // Below this zoom level taps reach nothing on the map.
  float annotationTapZoomLimit() const { return annotationTapZoomLimit_; }
  void setAnnotationTapZoomLimit(float limit) { annotationTapZoomLimit_ = limit; }
  // The traffic display mode; modes that show incidents let taps reach them.
  int trafficMode() const { return trafficMode_; }
  void setTrafficMode(int mode) { trafficMode_ = mode; }
  // The least zoom at which a tap reaches a single traffic incident.
  int trafficIncidentsZoomThreshold() const { return trafficIncidentsZoomThreshold_; }
  void setTrafficIncidentsZoomThreshold(int level) { trafficIncidentsZoomThreshold_ = level; }

  // Identifier → the annotation or custom place last put on the map under it.
  std::map<int, TSMapAnnotationObject>& currentAnnotations() { return currentAnnotations_; }
  const std::map<int, TSMapAnnotationObject>& currentAnnotations() const {
    return currentAnnotations_;
  }
  std::optional<TSMapAnnotationObject> poiWithID(int identifier) const;

  const std::shared_ptr<TSMapViewCacheState>& currentCache() const { return currentCache_; }
  void setCurrentCache(std::shared_ptr<TSMapViewCacheState> cache) {
    currentCache_ = std::move(cache);
  }

  // This view is the one drawing on screen.
  bool mapVisible() const { return mapVisible_; }
  void setMapVisible(bool visible) { mapVisible_ = visible; }

  // Conversions through the engine, in the superview's points (the frame's origin added
  // or taken off). The two point answers agree; they take different routes.
  platform::Point screenPointForLocation(const platform::Location& coordinate) const;
  platform::Point screenPointForCoordinate(const platform::Location& coordinate) const;
  platform::Location coordinateForScreenPoint(platform::Point point) const;

  // The tap dispatch at a point of the view; true when something on the map took the tap.
  bool handleTapAtPoint(platform::Point point);
  bool handleAnnotationTap(platform::Point point);
  bool handleTrafficIncidentTapOnPoint(platform::Point point);
  // Reports the cluster with its leading member first in its list; a leading index
  // outside the list leaves the order as it came.
  void handleTapOnCluster(const VXClusterPOIs& cluster);
  void handleTapOnTrafficCluster(const VXClusterPOIs& cluster);

 protected:
  explicit TSMapBaseView(const platform::Rect& frame);

  // The public map view on screen, the first argument of every report; null when none.
  static std::shared_ptr<TSMapView> mapViewOnScreen();
  // The zoom level of the engine-backed view on screen; 0 while none is.
  static float zoomLevelOnScreen();

 private:
  TSMapViewDelegate* delegate_ = nullptr;
  bool inNavigationMode_ = false;
  float bearing_ = 0;
  float annotationTapZoomLimit_ = 0;
  int trafficMode_ = 0;
  int trafficIncidentsZoomThreshold_ = 13;
  std::map<int, TSMapAnnotationObject> currentAnnotations_;
  std::shared_ptr<TSMapViewCacheState> currentCache_;
  bool mapVisible_ = false;
};
