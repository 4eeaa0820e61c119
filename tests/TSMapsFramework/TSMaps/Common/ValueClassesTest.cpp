/*
 * Checks defaults, equality and description texts of annotations, bounding boxes, route advice,
 * traffic and search value classes, and how a bounding box tests and grows around locations.
 * Annotation sizes follow the main screen's scale, which is shared state. The annotation test
 * therefore sets the scale before each read that depends on it.
 */
#include <gtest/gtest.h>

#include "TSMapsFramework/TSMaps/Common/places/TSAnnotation.h"
#include "TSMapsFramework/TSMaps/Common/geometry/TSBoundingBox.h"
#include "TSMapsFramework/TSMaps/Common/route/TSCrossingDescriptor.h"
#include "TSMapsFramework/TSMaps/Common/settings/TSCurrentPositionAnimationSettings.h"
#include "TSMapsFramework/TSMaps/Common/search/TSFoursquareSearchResult.h"
#include "TSMapsFramework/TSMaps/Common/places/TSMapPOI.h"
#include "TSMapsFramework/TSMaps/Common/search/TSNearbySearchSettings.h"
#include "TSMapsFramework/TSMaps/Common/route/TSRouteAdvice.h"
#include "TSMapsFramework/TSMaps/Common/route/TSRouteTrafficUpdate.h"
#include "TSMapsFramework/TSMaps/Common/search/TSSearchResult.h"
#include "TSMapsFramework/TSMaps/Common/route/TSTrafficIncident.h"
#include "TSMapsFramework/TSMaps/Common/route/TSViaPoint.h"
#include "TSMapsFramework/TSMaps/Common/route/TSViaPointState.h"
#include "platform/ui/Screen.h"

namespace {

TEST(ValueClassesTest, AnnotationsDefaultsEqualityAndDescription) {
  platform::Screen::main().setScale(1.0);
  // At scale 1 the default anchor is half of the 64-point image: (32,32).
  EXPECT_EQ(TSAnnotation::defaultAlignmentCoordinate(), (platform::Point{32, 32}));
  EXPECT_EQ(TSAnnotation::defaultImageSize(), 64);
  platform::Screen::main().setScale(2.0);
  auto annotation = TSAnnotation::annotation();
  EXPECT_EQ(annotation->annotationType(), 33);
  EXPECT_EQ(annotation->minZoomLevel(), 4);
  EXPECT_EQ(annotation->annotationView(), nullptr);
  // At scale 2 the anchor doubles: 32 times 2 gives (64,64).
  EXPECT_EQ(annotation->alignmentCoordinate(), (platform::Point{64, 64}));
  // Without a location, the location slot stays empty between two semicolons.
  EXPECT_EQ(annotation->description(), "Annotation ID:0; Annotation type:33; ; Min zoom level:4");
  annotation->setLocation({43.5, 0});
  // A location of (43.5, 0) still prints no location part. Only (43.5, 7.25) below adds it.
  EXPECT_EQ(annotation->description(), "Annotation ID:0; Annotation type:33; ; Min zoom level:4");
  annotation->setLocation({43.5, 7.25});
  EXPECT_EQ(annotation->description(),
            "Annotation ID:0; Annotation type:33; Location:(43.500000,7.250000); Min zoom level:4");
  auto other = TSAnnotation::annotation();
  other->setLocation({1, 2});
  // isEqual ignores location but not identifier: different locations still compare equal, while
  // identifier 1 against 0 does not.
  EXPECT_TRUE(annotation->isEqual(*other));
  other->setIdentifier(1);
  EXPECT_FALSE(annotation->isEqual(*other));
  EXPECT_TRUE(
      TSAnnotation::defaultImagePath().ends_with("MapResources/DayStyle/icon_bluepin_retina.png"));
  const TSAnnotationView view(nullptr, "pin");
  EXPECT_EQ(view.reuseIdentifier(), "pin");
}

TEST(ValueClassesTest, BoundingBoxArithmetic) {
  const auto box = TSBoundingBox::boundingBoxWithTopLeftCoordinate({10, 20}, {0, 30});
  // The box's edges count as inside: both corners are contained.
  EXPECT_TRUE(box->containsLocation({10, 20}));
  EXPECT_TRUE(box->containsLocation({0, 30}));
  EXPECT_TRUE(box->containsLocation({5, 25}));
  // A point just past the top latitude of 10, or just before the left longitude of 20, is outside.
  EXPECT_FALSE(box->containsLocation({10.0001, 25}));
  EXPECT_FALSE(box->containsLocation({5, 19.9999}));
  // Even a location already inside gives a new object, with unchanged corners.
  const auto same = box->boundingBoxIncludingLocation({5, 25});
  EXPECT_NE(same, box);
  EXPECT_EQ(same->topLeftCoordinate(), box->topLeftCoordinate());
  // (12,35) lies north and east of the box, so the top latitude rises to 12 and the right
  // longitude to 35. The bottom latitude and left longitude keep their values.
  const auto grown = box->boundingBoxIncludingLocation({12, 35});
  EXPECT_EQ(grown->topLeftCoordinate(), (platform::Location{12, 20}));
  EXPECT_EQ(grown->bottomRightCoordinate(), (platform::Location{0, 35}));
  // The original box is unchanged, so growing always returns a new box.
  EXPECT_EQ(box->bottomRightCoordinate(), (platform::Location{0, 30}));
  // (-3,15) lies south and west, so the bottom latitude drops to -3 and the left longitude to 15.
  const auto southWest = box->boundingBoxIncludingLocation({-3, 15});
  EXPECT_EQ(southWest->topLeftCoordinate(), (platform::Location{10, 15}));
  EXPECT_EQ(southWest->bottomRightCoordinate(), (platform::Location{-3, 30}));
  // The left longitude 170 is greater than the right longitude -170. Neither 175 nor 0 tests
  // inside, so containment does not wrap across 180.
  const auto crossing = TSBoundingBox::boundingBoxWithTopLeftCoordinate({10, 170}, {0, -170});
  EXPECT_FALSE(crossing->containsLocation({5, 175}));
  EXPECT_FALSE(crossing->containsLocation({5, 0}));
  EXPECT_EQ(
      box->description(),
      "Top-left coordinate:(10.000000,20.000000) Bottom-Right coordinate:(0.000000,30.000000)");
  // Without a running engine the region's box is the engine's untouched zero box.
  const auto region = TSBoundingBox::boundingBoxForRegion({{43.7, 7.4}, 15.0f}, {320, 480});
  EXPECT_EQ(region->topLeftCoordinate(), (platform::Location{0, 0}));
}

TEST(ValueClassesTest, RouteAndTrafficDefaults) {
  const auto advice = TSRouteAdvice::routeAdvice();
  // Each of these counters starts at -1, while the street type and direction below start at 0.
  for (const int counter :
       {advice->adviceID(), advice->timeToDestination(), advice->distanceToDestination(),
        advice->distanceToAdvice(), advice->timeToAdvice(), advice->destinationSide(),
        advice->roadFunctionalClass()}) {
    EXPECT_EQ(counter, -1);
  }
  EXPECT_EQ(advice->streetType(), 0);
  EXPECT_EQ(advice->streetDirection(), 0);
  EXPECT_EQ(advice->crossingDescriptor(), nullptr);
  EXPECT_TRUE(advice->audioFilePlaylist().empty());
  TSCrossingDescriptor crossing;
  // allowedRoutesAngles() returns a modifiable list that is separate from the forbidden list,
  // which stays empty.
  crossing.allowedRoutesAngles().push_back(1.0f);
  EXPECT_TRUE(crossing.forbiddenRoutesAngles().empty());
  const TSViaPointState state;
  EXPECT_EQ(state.identifier(), -1);
  EXPECT_EQ(state.distance(), -1);
  EXPECT_EQ(TSViaPoint::viaPoint()->identifier(), -1);
  EXPECT_EQ(TSRouteTrafficUpdate::routeTrafficUpdate()->type(), 5);
  auto incident = TSTrafficIncident::trafficIncident();
  // Without info text, the description ends in (null). Coordinates print with six decimals.
  EXPECT_EQ(incident->description(),
            "TSTrafficIncident type:0, severity:0, latitude:0.000000 longitude:0.000000, "
            "description:(null)");
  incident->setInfo("jam");
  EXPECT_TRUE(incident->description().ends_with("description:jam"));
  const auto pulse = TSCurrentPositionAnimationSettings::currentPositionAnimationSettings();
  EXPECT_EQ(pulse->fadeOutTime(), 260);
  pulse->setDuration(5000);
  // fadeOutTime keeps 260 after setDuration(5000), so it does not follow the duration.
  EXPECT_EQ(pulse->fadeOutTime(), 260);
}

TEST(ValueClassesTest, SearchDefaultsAndDescriptions) {
  const auto result = TSSearchResult::searchResult();
  EXPECT_EQ(result->name(), "");
  EXPECT_TRUE(result->parentSearchResults().empty());
  EXPECT_EQ(result->offlinePackageCode(), std::nullopt);
  // The text is matched exactly, including the double space after 'Name:' and the bare 'Nr. of;'
  // ending.
  EXPECT_EQ(result->description(),
            "Type: 0 ; Id: 0 ; Name:   ; GPS lon: 0.000000 ; GPS lat: 0.000000 ; Category: 0 ; "
            "MainCategory: 0 ; textureID: 0 ; Nr. of;");
  // The parent's description ends with two spaces, a semicolon and a newline.
  EXPECT_EQ(TSSearchResultParent::searchResultParentWithIndex(2, 3, "Nice")->description(),
            "Parent index: 2 ; Parent type: 3 ; Parent name: Nice  ;\n");
  const auto settings = TSNearbySearchSettings::nearbySearchSettings();
  EXPECT_EQ(settings->searchResultSortType(), 1);
  EXPECT_EQ(settings->radius(), 0u);
  const auto venue = TSFoursquareSearchResult::foursquareSearchResult();
  EXPECT_TRUE(venue->foursquareSearchPoiImageList().empty());
  EXPECT_TRUE(venue->foursquareSearchPoiTagList().empty());
  // A new map POI already holds a non-null details object.
  EXPECT_NE(TSMapPOI::mapPOI()->wikiTravelPOIDetails(), nullptr);
}

}  // namespace
