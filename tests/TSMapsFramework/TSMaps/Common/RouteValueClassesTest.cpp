// The values of route requests and results, navigation settings, traffic and visual advice
// colours: each class's defaults in one table, the description texts and the setters that
// set a second property, and the traffic sections paired from two lists.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "TSMapsFramework/TSMaps/Common/route/TSNavigationSettings.h"
#include "TSMapsFramework/TSMaps/Common/route/TSRouteAdvice.h"
#include "TSMapsFramework/TSMaps/Common/route/TSRouteInformation.h"
#include "TSMapsFramework/TSMaps/Common/route/TSRouteSettings.h"
#include "TSMapsFramework/TSMaps/Common/route/TSTrafficIncidentUpdateInfo.h"
#include "TSMapsFramework/TSMaps/Common/route/TSTrafficSection.h"
#include "TSMapsFramework/TSMaps/Common/route/TSTrafficSectionList.h"
#include "TSMapsFramework/TSMaps/Common/route/TSTrafficSegment.h"
#include "TSMapsFramework/TSMaps/Common/route/TSVisualAdviceConfiguration.h"
#include "TSMapsFramework/TSMaps/Common/route/TSZoomLevelConfiguration.h"

namespace {

// One row of a class's defaults: flags, counts and enumerations are compared as numbers.
struct Default {
  // Anything static_cast accepts as a double can fill a row, including bool, integers, floats and
  // enumerations. One table can therefore mix them, with true and false stored as 1.0 and 0.0.
  template <typename Value, typename Expected>
  Default(const char* name, Value actual, Expected wanted)
      : property(name), value(static_cast<double>(actual)), expected(static_cast<double>(wanted)) {}

  // The row points at the string literal it was built from and never owns it.
  const char* property;
  // Floats widen to double exactly, so a float default such as -0.25 still compares equal to the
  // double -0.25.
  double value;
  double expected;
};

// Checks every row, because EXPECT_EQ does not stop the test after a failure. Each mismatch is
// reported as className.property, for example TSRouteSettings.routeMode.
void expectDefaults(const char* className, const std::vector<Default>& table) {
  for (const Default& row : table) {
    EXPECT_EQ(row.value, row.expected) << className << "." << row.property;
  }
}

TEST(RouteValueClassesTest, RouteRequestDefaults) {
  const auto settings = TSRouteSettings::routeSettings();
  const TSRouteRestrictions& restrictions = settings->routeRestrictions();
  // Optional members are checked through has_value(), so an absent list is expected as false (0),
  // while a present but empty one would fail.
  expectDefaults(
      "TSRouteSettings",
      {{"startCoordinate.latitude", settings->startCoordinate().latitude, 0},
       {"startCoordinate.longitude", settings->startCoordinate().longitude, 0},
       {"destinationCoordinate.latitude", settings->destinationCoordinate().latitude, 0},
       {"destinationCoordinate.longitude", settings->destinationCoordinate().longitude, 0},
       {"viaPoints", settings->viaPoints().has_value(), false},
       {"routeMode", settings->routeMode(), 2},
       {"routeConnectionMode", settings->routeConnectionMode(), 2},
       {"shouldBeRendered", settings->shouldBeRendered(), true},
       {"avoidTollRoads", restrictions.avoidTollRoads, false},
       {"avoidHighways", restrictions.avoidHighways, false},
       {"avoidFerryLines", restrictions.avoidFerryLines, false},
       {"avoidBicycleWalk", restrictions.avoidBicycleWalk, false},
       {"avoidBicycleCarry", restrictions.avoidBicycleCarry, false},
       {"requestCountryCodes", settings->requestCountryCodes(), false},
       {"requestAdvices", settings->requestAdvices(), true},
       {"maximumReturnedRoutes", settings->maximumReturnedRoutes(), 1},
       {"alternativeRouteCalculations", settings->alternativeRouteCalculations().has_value(),
        false},
       {"useLiveTraffic", settings->useLiveTraffic(), false},
       {"trafficRoutingMode", settings->trafficRoutingMode(), 0},
       {"requestExtendedRoutePointsInfo", settings->requestExtendedRoutePointsInfo(), false},
       {"downloadRouteCorridor", settings->downloadRouteCorridor(), true},
       {"routeCorridorWidth", settings->routeCorridorWidth(), 2000},
       {"waitForCorridorDownload", settings->waitForCorridorDownload(), false},
       {"destinationIsPoint", settings->destinationIsPoint(), true},
       {"filterAlternatives", settings->filterAlternatives(), true},
       {"numberOfRoutes", settings->numberOfRoutes(), 0},
       {"alternativeRoutesModes", settings->alternativeRoutesModes().has_value(), false}});

  // The alternative's routeMode defaults to 1, while TSRouteSettings starts at 2.
  const auto alternative = TSRouteAlternativeSettings::routeAlternativeSettings();
  expectDefaults(
      "TSRouteAlternativeSettings",
      {{"routeMode", alternative->routeMode(), 1},
       {"numberOfRoutes", alternative->numberOfRoutes(), 1},
       {"useLiveTraffic", alternative->useLiveTraffic(), false},
       {"useSlopes", alternative->useSlopes(), false},
       {"routeRestrictions", alternative->routeRestrictions() == TSRouteRestrictions{}, true}});

  // The via point's identifier starts at -1, as it does in ValueClassesTest.
  const auto via = TSViaPoint::viaPoint();
  expectDefaults("TSViaPoint", {{"identifier", via->identifier(), -1},
                                {"latitude", via->coordinate().latitude, 0},
                                {"longitude", via->coordinate().longitude, 0}});
}

TEST(RouteValueClassesTest, RouteResultAndNavigationDefaults) {
  const auto information = TSRouteInformation::routeInformation();
  // Empty lists are checked with empty() and the optional summary with has_value(), both expected
  // as true or false.
  expectDefaults("TSRouteInformation",
                 {{"routeID", information->routeID(), 0},
                  {"routeMode", information->routeMode(), 2},
                  {"distance", information->distance(), 0},
                  {"estimatedTime", information->estimatedTime(), 0},
                  {"corridorIsDownloaded", information->corridorIsDownloaded(), false},
                  {"calculatedAfterRerouting", information->calculatedAfterRerouting(), false},
                  {"containsHighways", information->containsHighways(), false},
                  {"containsTollRoads", information->containsTollRoads(), false},
                  {"containsFerryLines", information->containsFerryLines(), false},
                  {"viaPointsOnRoute", information->viaPointsOnRoute().empty(), true},
                  {"routeSummary", information->routeSummary().has_value(), false},
                  {"isCalculatedWithTraffic", information->isCalculatedWithTraffic(), false},
                  {"trafficDelay", information->trafficDelay(), 0},
                  {"incidentsOnRoute", information->incidentsOnRoute().empty(), true}});

  // TSTransportModeCar and TSNavigationTypeRealPositions are enum values that are converted to
  // double like the stored ones. The row then holds if the stored value has the same underlying
  // number.
  const auto navigation = TSNavigationSettings::navigationSettings();
  expectDefaults(
      "TSNavigationSettings",
      {{"distanceFormat", navigation->distanceFormat(), 0},
       {"transportMode", navigation->transportMode(), TSTransportModeCar},
       {"positionerAlignment.vertical", navigation->positionerAlignment().vertical, -0.25},
       {"positionerAlignment.horizontal", navigation->positionerAlignment().horizontal, 0},
       {"speedWarningThresholdInCity",
        navigation->speedWarningThreshold().speedWarningThresholdInCity, 0},
       {"speedWarningThresholdOutsideCity",
        navigation->speedWarningThreshold().speedWarningThresholdOutsideCity, 0},
       {"zoomLevelConfigurations", navigation->zoomLevelConfigurations().has_value(), false},
       {"enableSplitRoute", navigation->enableSplitRoute(), false},
       {"navigationType", navigation->navigationType(), TSNavigationTypeRealPositions},
       {"showRealGPSPositions", navigation->showRealGPSPositions(), false},
       {"viaPointNotificationDistance", navigation->viaPointNotificationDistance(), 200},
       {"showStreetNamePopUpsOnRoute", navigation->showStreetNamePopUpsOnRoute(), false},
       {"enableFCD", navigation->enableFCD(), true},
       {"showCurrentPositionIconForCCP", navigation->showCurrentPositionIconForCCP(), false}});

  // Every field of a fresh zoom level configuration starts at 0.
  const auto zoom = TSZoomLevelConfiguration::zoomLevelConfiguration();
  expectDefaults("TSZoomLevelConfiguration", {{"minimumSpeed", zoom->minimumSpeed(), 0},
                                              {"maximumSpeed", zoom->maximumSpeed(), 0},
                                              {"zoomLevel", zoom->zoomLevel(), 0}});
}

TEST(RouteValueClassesTest, TrafficDefaults) {
  const auto update = TSTrafficIncidentUpdateInfo::trafficIncidentUpdateInfo();
  expectDefaults("TSTrafficIncidentUpdateInfo",
                 {{"incidentId", update->incidentId(), 0},
                  {"distanceInMeters", update->distanceInMeters(), 0},
                  {"distanceInSeconds", update->distanceInSeconds(), 0}});
  const auto section = TSTrafficSection::trafficSection();
  // The traffic class starts at -1, not 0.
  expectDefaults("TSTrafficSection", {{"trafficClass", section->trafficClass(), -1},
                                      {"distance", section->distance(), 0}});
  // The segment and sub-segment are built directly with their default constructors, not through a
  // factory, and are not shared pointers.
  const TSTrafficSegment segment;
  expectDefaults("TSTrafficSegment", {{"code", segment.code(), 0},
                                      {"isClosed", segment.isClosed(), false},
                                      {"speed", segment.speed(), 0},
                                      {"referenceSpeed", segment.referenceSpeed(), 0},
                                      {"speedBucket", segment.speedBucket(), 0},
                                      {"subSegments", segment.subSegments().has_value(), false}});
  const TSTrafficSubSegment piece;
  expectDefaults("TSTrafficSubSegment", {{"offset1", piece.offset1(), 0},
                                         {"offset2", piece.offset2(), 0},
                                         {"speed", piece.speed(), 0}});
}

TEST(RouteValueClassesTest, AdviceAndColourDefaults) {
  const auto advice = TSRouteAdvice::routeAdvice();
  EXPECT_EQ(advice->visualAdviceFile(), "");
  EXPECT_EQ(advice->adviceInstruction(), "");
  EXPECT_EQ(advice->streetName(), "");
  EXPECT_EQ(advice->countryCode(), "");
  EXPECT_EQ(advice->location().latitude, 0);
  EXPECT_EQ(advice->location().longitude, 0);
  // audioFilePlaylist() returns a modifiable reference: the pushed entry shows up in the next
  // call.
  advice->audioFilePlaylist().push_back("turn_left");
  EXPECT_EQ(advice->audioFilePlaylist(), std::vector<std::string>{"turn_left"});

  const auto colours = TSVisualAdviceConfiguration::visualAdviceColor();
  // Each factory call gives a new object, so two calls compare unequal.
  EXPECT_NE(colours, TSVisualAdviceConfiguration::visualAdviceColor());
  EXPECT_EQ(colours->countryCode(), "");
  EXPECT_EQ(colours->streetType(), 0);
  const platform::Color transparentBlack{0, 0, 0, 0};
  // All four colours start fully transparent, with alpha 0, unlike the overlay defaults, which are
  // opaque.
  for (const platform::Color& colour :
       {colours->allowedStreetColor(), colours->forbiddenStreetColor(), colours->routeStreetColor(),
        colours->backgroundColor()}) {
    EXPECT_EQ(colour, transparentBlack);
  }
}

TEST(RouteValueClassesTest, DescriptionsAndLinkedSetters) {
  auto settings = TSRouteSettings::routeSettings();
  // Booleans print as 1 or 0, and an absent alternatives list prints (null). The spacing is
  // irregular, as in 'Connection mode: 2' and no separator before 'Avoid toll roads', and it must
  // be matched exactly.
  EXPECT_EQ(settings->description(),
            "Start:(0.000000,0.000000) ; Destination:(0.000000,0.000000) ; Route mode:2 ; "
            "Connection mode: 2 ; Corridor:1 ; CorridorWidth:2000 Avoid toll roads:0 Avoid "
            "highways:0 Request Advices:1 Request CountryCodes:0 Request ExtendedInfo: 0 "
            "AlternativeRoutesModes:(null)");

  // setNumberOfRoutes also sets maximumReturnedRoutes, so both read 3.
  settings->setNumberOfRoutes(3);
  EXPECT_EQ(settings->maximumReturnedRoutes(), 3u);
  EXPECT_EQ(settings->numberOfRoutes(), 3u);
  auto pedestrian = TSRouteAlternativeSettings::routeAlternativeSettings();
  pedestrian->setRouteMode(TSRouteModePedestrian);
  pedestrian->setUseLiveTraffic(true);
  // Setting the alternative modes also fills alternativeRouteCalculations, with the pedestrian
  // settings first and a null entry second.
  settings->setAlternativeRoutesModes(TSRouteSettings::Alternatives{pedestrian, nullptr});
  ASSERT_TRUE(settings->alternativeRouteCalculations().has_value());
  // The stored list holds the same pointer that was passed in.
  EXPECT_EQ(settings->alternativeRouteCalculations()->front(), pedestrian);
  settings->setStartCoordinate({43.7384, 7.4246});
  // Only the start changes, so only the head of the text is checked, with the coordinate at six
  // decimals.
  EXPECT_TRUE(settings->description().starts_with("Start:(43.738400,7.424600) ;"));
  // Each alternative prints its route mode and live-traffic flag, so TSRouteModePedestrian prints
  // as 3 and true as 1. The null entry prints (null) inside the list.
  EXPECT_TRUE(settings->description().ends_with(
      "AlternativeRoutesModes:(TSRouteAlternativeSettings. RouteMode:3, UseLiveTraffic:1, "
      "(null))"));

  auto navigation = TSNavigationSettings::navigationSettings();
  // The zoom level configurations are absent, so they print (null). Note the missing space before
  // 'Split route'.
  EXPECT_EQ(navigation->description(),
            "NavigationType:0 ; SpeedThresholdInCity:0.000000 ; SpeedThresholdOutsideCity:0.000000 "
            "; DistanceFormat:0 ;Split route:0 ; ZoomLevelConfigurations :(null)");
  // An empty but present list prints () instead of (null), so the description tells empty apart
  // from absent.
  navigation->setZoomLevelConfigurations(TSNavigationSettings::ZoomLevels{});
  // The first brace value is the in-city threshold and the second the outside-city one, printed as
  // 5.000000 and 10.000000.
  navigation->setSpeedWarningThreshold({5, 10});
  EXPECT_EQ(
      navigation->description(),
      "NavigationType:0 ; SpeedThresholdInCity:5.000000 ; SpeedThresholdOutsideCity:10.000000 "
      "; DistanceFormat:0 ;Split route:0 ; ZoomLevelConfigurations :()");

  TSTrafficSegment segment;
  segment.setCode(7);
  segment.setClosed(true);
  const std::string head =
      "TSTrafficSegment code:7, isClosed:1, speed:0, referenceSpeed:0, speedBucket:0, subsegments:";
  // With no sub-segments, the text ends in a dash.
  EXPECT_EQ(segment.description(), head + "-");
  segment.setSubSegments(TSTrafficSegment::SubSegments{});
  // An empty but present list also prints a dash, unlike the navigation description, which prints
  // () for an empty list.
  EXPECT_EQ(segment.description(), head + "-");
  auto piece = std::make_shared<TSTrafficSubSegment>();
  piece->setOffset1(10);
  piece->setOffset2(250);
  piece->setSpeed(30);
  segment.setSubSegments(TSTrafficSegment::SubSegments{piece});
  // A sub-segment prints its two offsets and its speed: offsets 10 and 250 with speed 30 give the
  // text below.
  EXPECT_EQ(segment.description(), head + "(Subsegment. offsets=( 10 , 250 ) , speed= 30)");
}

TEST(RouteValueClassesTest, TrafficSectionsPairTheListsUpToTheShorter) {
  struct Case {
    std::vector<int32_t> classes;
    std::vector<float> distances;
    size_t sections;
  };
  // Sections pair classes and distances by index up to the shorter list. For example, {0,2,3} with
  // two distances gives 2 sections and drops class 3, and an empty list on either side gives none.
  const std::vector<Case> cases = {{{0, 2, 3}, {120.5f, 800}, 2},
                                   {{1}, {40, 50, 60}, 1},
                                   {{}, {10}, 0},
                                   {{4, 5}, {}, 0},
                                   {{2, -1}, {1, 2}, 2}};
  for (const Case& c : cases) {
    const auto sections = tsTrafficSections(c.classes, c.distances);
    // ASSERT_EQ ends the test on a wrong count, so the indexing below never goes past either list.
    // Any later cases are then not checked.
    ASSERT_EQ(sections.size(), c.sections);
    for (size_t index = 0; index < sections.size(); ++index) {
      // Section i takes the i-th class and the i-th distance, so order is kept. A class of -1 is
      // stored as given.
      EXPECT_EQ(sections[index]->trafficClass(), c.classes[index]);
      EXPECT_EQ(sections[index]->distance(), c.distances[index]);
    }
  }
}

}  // namespace
