/*
 * Builds what the map view demo shows: three pins drawn by a cairo view, one annotation without a
 * view, a polygon and a circle, each added to the map view. addMapViewDemoPlaces returns the named
 * pins with their names and subtitles. MapViewDemoCalloutOpener uses that list to match a selected
 * annotation back to its place, fill the map view's callout labels and show the callout. A tap on
 * bare map hides the callout again.
 */
#include "app/demo/MapViewDemoPlaces.h"

#include <cairo.h>

#include <cmath>

#include "TSMapsFramework/TSMaps/Common/settings/TSAnimationSettings.h"
#include "TSMapsFramework/TSMaps/Common/places/TSAnnotation.h"
#include "TSMapsFramework/TSMaps/View/controls/TSCalloutView.h"
#include "TSMapsFramework/TSMaps/View/TSMapView.h"
#include "platform/ui/toolkit/Label.h"

namespace {

// The ring's outer radius of 11.5 gives a 23-point disc inside the 40-point square, leaving the
// margin clear.
constexpr double kPinSide = 40.0;
constexpr double kPinRadius = 9.0;
// All three pins share this identifier.
constexpr const char* kPinReuseIdentifier = "demo-pin";

// A red disc in a white ring, centred in a square that is clear elsewhere: neighbouring
// pins overlap only where nothing is drawn.
class DemoPinView : public platform::View {
 public:
  DemoPinView() : platform::View(platform::Rect{{0, 0}, {kPinSide, kPinSide}}) {}
  // The white disc of radius 11.5 is filled first and the red disc of radius 9 over it, leaving a
  // 2.5-point white ring. In the reverse order the white would cover the red.
  void draw(cairo_t* cr, const platform::Rect& bounds) override {
    const double cx = bounds.origin.x + bounds.size.width / 2;
    const double cy = bounds.origin.y + bounds.size.height / 2;
    cairo_arc(cr, cx, cy, kPinRadius + 2.5, 0, 2 * M_PI);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_fill(cr);
    cairo_arc(cr, cx, cy, kPinRadius, 0, 2 * M_PI);
    cairo_set_source_rgb(cr, 1, 0, 0);
    cairo_fill(cr);
  }
};

struct NamedPlace {
  const char* name;
  const char* subtitle;
  platform::Location location;
};

// Named places of the data, as their names stand there; the first is the one tapped.
// The two others lie below the first's callout once the map is centred on it.
constexpr NamedPlace kNamedPlaces[] = {
    {"La Poste", "Post office", {43.738558, 7.425566}},
    {"Hermitage", "Hotel", {43.738430, 7.425939}},
    {"Th\xC3\xA9"
     "atre Princesse Grace",
     "Theatre",
     {43.737575, 7.426169}},
};
constexpr platform::Location kIconPlace{43.7375, 7.4240};
constexpr platform::Location kHarbourBasin{43.7352, 7.4237};
constexpr platform::Location kCircleCentre{43.7379, 7.4274};

// The icon's 4 follows the identifiers 1 to 3 that the loop gives the named pins.
constexpr int kIconIdentifier = 4;
constexpr int kHarbourOverlay = 1;
constexpr int kCircleOverlay = 2;

// Axis-aligned rectangle around the basin. Latitudes run from 43.7344 to 43.7360 and longitudes
// from 7.4227 to 7.4247, with corners in the order south-west, south-east, north-east, north-west.
std::shared_ptr<TSPolygon> harbourPolygon() {
  auto polygon = TSPolygon::polygon();
  polygon->setIdentifier(kHarbourOverlay);
  const double dLat = 0.0008;
  const double dLon = 0.0010;
  polygon->setCoordinates({{kHarbourBasin.latitude - dLat, kHarbourBasin.longitude - dLon},
                           {kHarbourBasin.latitude - dLat, kHarbourBasin.longitude + dLon},
                           {kHarbourBasin.latitude + dLat, kHarbourBasin.longitude + dLon},
                           {kHarbourBasin.latitude + dLat, kHarbourBasin.longitude - dLon}});
  polygon->setFillColor(platform::Color{0.1, 0.3, 0.9, 0.35});
  polygon->setStrokeColor(platform::Color{0.1, 0.2, 0.6, 1});
  polygon->setBorderWidth(3);
  return polygon;
}

std::shared_ptr<TSCircle> eastCircle() {
  auto circle = TSCircle::circle();
  circle->setIdentifier(kCircleOverlay);
  circle->setCenterCoordinate(kCircleCentre);
  circle->setRadius(40);
  circle->setFillColor(platform::Color{1, 0.6, 0, 0.35});
  circle->setStrokeColor(platform::Color{0.8, 0.4, 0, 1});
  circle->setBorderWidth(3);
  return circle;
}

}  // namespace

std::vector<MapViewDemoPlace> addMapViewDemoPlaces(TSMapView& mapView) {
  const auto noAnimation = TSAnimationSettings::animationSettings();
  std::vector<MapViewDemoPlace> places;
  int identifier = 1;
  // Pins get identifiers 1, 2 and 3 in the table's order, and the returned list keeps that order.
  for (const NamedPlace& named : kNamedPlaces) {
    auto annotation = TSAnnotation::annotation();
    annotation->setIdentifier(identifier++);
    annotation->setLocation(named.location);
    annotation->setAnnotationView(
        std::make_shared<TSAnnotationView>(std::make_shared<DemoPinView>(), kPinReuseIdentifier));
    // The first refusal answers empty. Pins added before it are not removed from the map.
    if (!mapView.addAnnotation(annotation, *noAnimation)) {
      return {};
    }
    places.push_back({named.name, named.subtitle, std::move(annotation)});
  }
  // Without a view: the style's icon of the annotation's type.
  auto icon = TSAnnotation::annotation();
  icon->setIdentifier(kIconIdentifier);
  icon->setLocation(kIconPlace);
  // Short-circuits: after a refused icon the shapes are not added. Any failure answers empty,
  // although the pins are already on the map.
  if (!mapView.addAnnotation(icon, *noAnimation) || !mapView.addPolygon(harbourPolygon()) ||
      !mapView.addCircle(eastCircle())) {
    return {};
  }
  return places;
}

// Only a place from the list gets its name and subtitle written into the callout. An unknown
// annotation is still recorded and shown, with whatever text the labels held before.
void MapViewDemoCalloutOpener::mapViewDidSelectAnnotation(
    TSMapView* mapView, const std::shared_ptr<TSAnnotation>& annotation) {
  if (mapView == nullptr || annotation == nullptr) {
    return;
  }
  for (const MapViewDemoPlace& place : places_) {
    if (place.annotation->isEqual(*annotation)) {
      mapView->calloutView()->titleLabel()->setText(place.name);
      mapView->calloutView()->subtitleLabel()->setText(place.subtitle);
    }
  }
  selected_ = annotation;
  // The offset lifts the callout's point 25 points above the place, and `animated_` decides
  // whether the map glides.
  mapView->showCalloutForAnnotation(annotation, {0, kMapViewDemoCalloutLift}, animated_);
}

void MapViewDemoCalloutOpener::mapViewDidTapAtCoordinate(TSMapView* mapView,
                                                         const platform::Location&) {
  if (mapView != nullptr) {
    mapView->hideCallout();
  }
}
