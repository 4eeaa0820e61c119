#pragma once

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "TSMapsFramework/TSMaps/View/TSMapViewDelegate.h"

class TSAnnotation;

// What an application puts on the map view of the demo: pins of three named places of the
// Monaco data, drawn from 40 x 40-point views of one reuse identifier, a style icon by the
// harbour, a translucent polygon over the harbour basin and a circle east of the pins.
struct MapViewDemoPlace {
  std::string name;
  std::string subtitle;
  std::shared_ptr<TSAnnotation> annotation;
};

// Adds the pins, the icon and the shapes to `mapView`; answers the three named places, the
// one to tap first. Empty when the map took any of them not.
std::vector<MapViewDemoPlace> addMapViewDemoPlaces(TSMapView& mapView);

// How high above its place a pin's callout points: at the top of the pin's disc.
constexpr double kMapViewDemoCalloutLift = 25.0;

// As an application does: a tapped pin opens the built-in callout with the place's name,
// the map gliding to centre it when `animated`; a tap on bare map closes it. The map view
// must reset its delegate before this goes.
class MapViewDemoCalloutOpener : public TSMapViewDelegate {
 public:
  explicit MapViewDemoCalloutOpener(std::vector<MapViewDemoPlace> places)
      : places_(std::move(places)) {}

  void setAnimated(bool animated) { animated_ = animated; }
  // The annotation whose callout was opened last; none before the first tap.
  const std::shared_ptr<TSAnnotation>& selected() const { return selected_; }

  void mapViewDidSelectAnnotation(TSMapView* mapView,
                                  const std::shared_ptr<TSAnnotation>& annotation) override;
  void mapViewDidTapAtCoordinate(TSMapView* mapView, const platform::Location&) override;

 private:
  std::vector<MapViewDemoPlace> places_;
  bool animated_ = true;
  std::shared_ptr<TSAnnotation> selected_;
};
