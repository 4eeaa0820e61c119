/*
 * Checks the defaults, setters and description texts of the map value classes: custom places and
 * clusters, the three overlay shapes seen through their TSOverlay base, and the camera, trail,
 * reachable-area and language settings. Each object comes from its class's static factory, and the
 * tests compare pointers by identity. Description strings are compared character for character, so
 * any change in spacing or number format breaks them.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "TSMapsFramework/TSMaps/Common/settings/TSCameraSettings.h"
#include "TSMapsFramework/TSMaps/Common/geometry/TSCircle.h"
#include "TSMapsFramework/TSMaps/Common/route/TSDriveHullSettings.h"
#include "TSMapsFramework/TSMaps/Common/places/TSMapCustomPOI.h"
#include "TSMapsFramework/TSMaps/Common/settings/TSMapInternationalizationSettings.h"
#include "TSMapsFramework/TSMaps/Common/places/TSPOICluster.h"
#include "TSMapsFramework/TSMaps/Common/geometry/TSPolygon.h"
#include "TSMapsFramework/TSMaps/Common/geometry/TSPolyline.h"
#include "TSMapsFramework/TSMaps/Common/settings/TSTrailSettings.h"

namespace {

// Components are red, green, blue and alpha, in the order the trail description prints them as
// RGBA. Every overlay shape starts with kRed fill and kBlack stroke, and the trail starts kBlack.
const platform::Color kRed{1, 0, 0, 1};
const platform::Color kBlack{0, 0, 0, 1};

TEST(MapValueClassesTest, CustomPlacesAndClusters) {
  const auto place = TSMapCustomPOI::mapCustomPOI();
  // Two factory calls give two distinct pointers, so each place is its own object and later checks
  // compare them by identity.
  EXPECT_NE(place, TSMapCustomPOI::mapCustomPOI());
  // Coordinates print with six decimals, so 43.7384 appears as 43.738400.
  EXPECT_EQ(place->description(),
            "ID:0 Coordinate:(0.000000,0.000000) Category ID:0 Zoom level:0 Type:0");
  place->setIdentifier(7);
  place->setCoordinate({43.7384, 7.4246});
  place->setCategoryID(12);
  place->setMinZoomLevel(14);
  // A negative type is stored and printed as given, here -2.
  place->setType(-2);
  EXPECT_EQ(place->description(),
            "ID:7 Coordinate:(43.738400,7.424600) Category ID:12 Zoom level:14 Type:-2");

  const auto cluster = TSPOICluster::poiCluster();
  EXPECT_TRUE(cluster->customPOIList().empty());
  EXPECT_TRUE(cluster->mapPOIList().empty());
  EXPECT_FALSE(cluster->isCustomPOICluster());
  // The cluster keeps the given pointers in order, so front() is place itself and not a copy.
  cluster->setCustomPOIList({place, TSMapCustomPOI::mapCustomPOI()});
  cluster->setIsCustomPOICluster(true);
  EXPECT_EQ(cluster->customPOIList().front(), place);
  EXPECT_EQ(cluster->customPOIList().size(), 2u);
}

TEST(MapValueClassesTest, ShapesShareTheOverlayDefaults) {
  const auto polyline = TSPolyline::polyline();
  const auto polygon = TSPolygon::polygon();
  const auto circle = TSCircle::circle();
  // The five base getters are read through TSOverlay pointers and must give the same defaults on
  // all three shapes.
  for (const std::shared_ptr<TSOverlay>& shape :
       std::vector<std::shared_ptr<TSOverlay>>{polyline, polygon, circle}) {
    EXPECT_EQ(shape->identifier(), -1);
    EXPECT_EQ(shape->fillColor(), kRed);
    EXPECT_EQ(shape->strokeColor(), kBlack);
    EXPECT_EQ(shape->borderDotsSize(), 0);
    EXPECT_EQ(shape->borderDotsSpacingSize(), 0);
  }
  // Each shape's own defaults follow: the polyline's line width of 5 differs from the circle's
  // border width of 0.
  EXPECT_TRUE(polyline->coordinates().empty());
  EXPECT_EQ(polyline->lineWidth(), 5);
  EXPECT_EQ(polyline->backgroundLineWidth(), 0);
  EXPECT_TRUE(polygon->coordinates().empty());
  EXPECT_EQ(polygon->borderWidth(), 5);
  EXPECT_FALSE(polygon->isMask());
  EXPECT_EQ(polygon->maskedObjectScale(), 0.0f);
  EXPECT_EQ(circle->centerCoordinate(), (platform::Location{0, 0}));
  EXPECT_EQ(circle->radius(), 0.0f);
  EXPECT_EQ(circle->borderWidth(), 0);
  EXPECT_FALSE(circle->isMask());
  EXPECT_EQ(circle->maskedObjectScale(), 0.0f);
  EXPECT_EQ(circle->numberOfPoints(), 0);

  // A shape handed around as an overlay is still told apart by its class.
  const std::shared_ptr<TSOverlay> overlay = polygon;
  // overlay and polygon point at one object, so the identifier set through the base pointer is
  // read back through the polygon.
  overlay->setIdentifier(4);
  EXPECT_EQ(polygon->identifier(), 4);
  // The concrete class survives the upcast: dynamic_pointer_cast to the right class succeeds and
  // to a wrong one gives null.
  EXPECT_NE(std::dynamic_pointer_cast<TSPolygon>(overlay), nullptr);
  EXPECT_EQ(std::dynamic_pointer_cast<TSCircle>(overlay), nullptr);
  polyline->setCoordinates({{43.73, 7.42}, {43.74, 7.43}});
  EXPECT_EQ(polyline->coordinates().back(), (platform::Location{43.74, 7.43}));
}

TEST(MapValueClassesTest, CameraTrailReachableAreaAndLanguageDefaults) {
  const auto camera = TSCameraSettings::cameraSettings();
  EXPECT_EQ(camera->center(), 0.3f);
  EXPECT_EQ(camera->tilt(), 15.0f);
  EXPECT_EQ(camera->distance(), 144.0f);
  // Each value is preceded by a newline and followed by a space, except the last one.
  EXPECT_EQ(camera->description(), "\ncenter=0.300000 \ntilt=15.000000 \ndistance=144.000000");
  // The arguments are center, tilt and distance, in that order, as the getters read them back.
  const auto made = TSCameraSettings::cameraSettingsWithCenter(0.5f, 30.0f, 200.0f);
  EXPECT_EQ(made->center(), 0.5f);
  EXPECT_EQ(made->tilt(), 30.0f);
  EXPECT_EQ(made->distance(), 200.0f);

  const auto trail = TSTrailSettings::trailSettings();
  EXPECT_TRUE(trail->isDotted());
  EXPECT_EQ(trail->color(), kBlack);
  EXPECT_EQ(trail->width(), 5u);
  EXPECT_FALSE(trail->enablePedestrianTrail());
  EXPECT_EQ(trail->pedestrianTrailSmoothLevel(), 1);
  // Dotted prints as 1 or 0, and colour components print without trailing zeros.
  EXPECT_EQ(trail->description(), "Dotted:1 ; Color: RGBA(0,0,0,1) ; Width:5");
  trail->setDotted(false);
  trail->setColor({1, 0.5, 0.25, 0.75});
  trail->setWidth(12);
  // With the new values, 0.5 prints as 0.5 and not as 0.500000, and false prints as Dotted:0.
  EXPECT_EQ(trail->description(), "Dotted:0 ; Color: RGBA(1,0.5,0.25,0.75) ; Width:12");

  const auto hull = TSDriveHullSettings::driveHullSettings();
  EXPECT_EQ(hull->centerLocation(), (platform::Location{0, 0}));
  EXPECT_EQ(hull->range(), 0);
  EXPECT_EQ(hull->unit(), 0);
  // Among the hull's numeric defaults, only connectionMode starts at 1.
  EXPECT_EQ(hull->connectionMode(), 1);
  EXPECT_EQ(hull->transportMode(), 0);
  EXPECT_FALSE(hull->isRoundTrip());
  EXPECT_TRUE(hull->wattHour().empty());

  const auto languages = TSMapInternationalizationSettings::mapInternationalization();
  // The primary and fallback language and option defaults are four different numbers (1, 2, 1 and
  // 3), checked as they stand.
  EXPECT_EQ(languages->primaryInternationalLanguage(), 1);
  EXPECT_EQ(languages->fallbackInternationalLanguage(), 2);
  EXPECT_EQ(languages->primaryOption(), 1);
  EXPECT_EQ(languages->fallbackOption(), 3);
  EXPECT_FALSE(languages->showBothOptions());
  EXPECT_FALSE(languages->backupToTransliterated());
}

}  // namespace
