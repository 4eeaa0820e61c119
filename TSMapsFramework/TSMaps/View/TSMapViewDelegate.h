#pragma once

#include <memory>
#include <vector>

#include "TSMapsFramework/TSMaps/Common/geometry/TSCoordinateRegion.h"
#include "platform/location/Location.h"
#include "platform/ui/Geometry.h"

class TSAnnotation;
class TSMapCustomPOI;
class TSMapPOI;
class TSMapView;
class TSPOICluster;
class TSTrafficIncident;

namespace platform {
class View;
}

// What a map view reports to its host, on the main thread. Every report is optional: each
// does nothing unless overridden. The first argument is the map view the report is about:
// for what the drawing view saw (touches, taps, regions, engine reports) the map view on
// screen, null while no public map view holds the view on screen. Where overriding a
// report changes what the map view does, the delegate says so through its respondsTo…
// answer, which must agree with the override.
class TSMapViewDelegate {
 public:
  virtual ~TSMapViewDelegate() = default;

  // Region changes: a touch sequence, a double tap or a two-finger tap starts moving the
  // map; a drawn frame shows a new region; the movement ended.
  virtual void mapViewDidStartRegionChangeFromRegion(TSMapView*, const TSCoordinateRegion&) {}
  virtual void mapViewDidChangeToRegion(TSMapView*, const TSCoordinateRegion&) {}
  // The end of a change (touches that moved the map lift without inertia, the engine's
  // animations finish, the map is centred on the position) is sent only to a delegate
  // answering true here.
  virtual bool respondsToDidEndRegionChangeToRegion() const { return false; }
  virtual void mapViewDidEndRegionChangeToRegion(TSMapView*, const TSCoordinateRegion&) {}

  // Touches.
  virtual void mapViewDidTapAtCoordinate(TSMapView*, const platform::Location&) {}
  virtual void mapViewDidLongTapAtCoordinate(TSMapView*, const platform::Location&) {}
  virtual void mapViewDidDoubleTapAtCoordinate(TSMapView*, const platform::Location&) {}
  virtual void mapViewDidDoubleTouchAtPoint(TSMapView*, platform::Point) {}
  virtual void mapViewDidPanFromPointToPoint(TSMapView*, platform::Point /*from*/,
                                             platform::Point /*to*/) {}
  virtual void mapViewDidPinchWithScale(TSMapView*, float /*scale*/) {}
  virtual void mapViewDidRotateWithAngle(TSMapView*, float /*degrees*/) {}

  // The engine needs an online connection; a delegate not answering true is logged.
  virtual bool respondsToWillRequireOnlineConnection() const { return false; }
  virtual void mapViewWillRequireOnlineConnection(TSMapView*) {}

  // Taps on what lies on the map.
  virtual void mapViewDidSelectMapPOI(TSMapView*, const std::shared_ptr<TSMapPOI>&) {}
  virtual void mapViewDidSelectAnnotation(TSMapView*, const std::shared_ptr<TSAnnotation>&) {}
  virtual void mapViewDidSelectCustomPOI(TSMapView*, const std::shared_ptr<TSMapCustomPOI>&) {}
  virtual void mapViewDidSelectPOICluster(TSMapView*, const std::shared_ptr<TSPOICluster>&) {}
  // A tap on the compass or on the position marker: a delegate answering true is told
  // only that, and the tap goes no further.
  virtual bool respondsToDidSelectCompass() const { return false; }
  virtual void mapViewDidSelectCompass(TSMapView*) {}
  virtual bool respondsToDidSelectCurrentPositionIcon() const { return false; }
  virtual void mapViewDidSelectCurrentPositionIcon(TSMapView*) {}

  // Callouts: a delegate answering true is asked for its own view, null for the built-in
  // callout.
  virtual bool respondsToCalloutViewForLocation() const { return false; }
  virtual std::shared_ptr<platform::View> mapViewCalloutViewForLocation(TSMapView*,
                                                                        const platform::Location&) {
    return nullptr;
  }
  virtual bool respondsToCalloutViewForAnnotation() const { return false; }
  virtual std::shared_ptr<platform::View> mapViewCalloutViewForAnnotation(
      TSMapView*, const std::shared_ptr<TSAnnotation>&) {
    return nullptr;
  }

  virtual void mapViewDidTapAttribution(TSMapView*) {}
  virtual void mapViewDidSelectOverlayWithIdAtLocation(TSMapView*, int /*overlayId*/,
                                                       const platform::Location&) {}

  // An image asked for with renderMapImageInBoundingBox was written; a delegate not
  // answering true is logged.
  virtual bool respondsToDidFinishRenderingImageInBoundingBox() const { return false; }
  virtual void mapViewDidFinishRenderingImageInBoundingBox(TSMapView*) {}

  // Traffic incidents tapped on the map, one or a cluster's (possibly none).
  virtual void mapViewDidTapTrafficIncident(TSMapView*, const std::shared_ptr<TSTrafficIncident>&) {
  }
  virtual void mapViewDidTapTrafficIncidentsCluster(
      TSMapView*, const std::vector<std::shared_ptr<TSTrafficIncident>>&) {}
};
