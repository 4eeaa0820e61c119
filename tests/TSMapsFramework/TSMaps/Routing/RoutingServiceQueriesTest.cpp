// Route queries, via points, road blocks and the route cache through the routing service,
// over the kit started offline on the Monaco version (with its elevation tiles) and a car
// route computed across it. Each test runs in a process of its own.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <filesystem>
#include <limits>
#include <string>

#include "TSMapsFramework/TSMaps/Common/route/TSVisualAdviceConfiguration.h"
#include "TSMapsFramework/TSMaps/Common/setup/TSKitException.h"
#include "TSMapsFramework/TSMaps/Routing/speech/TSAdvisorSettings.h"
#include "platform/appfolders/AppFolders.h"
#include "tests/TSMapsFramework/TSMaps/Routing/RoutingServiceFixture.h"

namespace {

class RoutingServiceQueriesTest : public RoutingServiceFixture {
 protected:
  void SetUp() override {
    // The world maps are copied into the caches folder before the fixture starts the kit, so that
    // the kit can find them when it starts.
    std::filesystem::create_directories(cachesPath() / "v1");
    std::filesystem::copy(dataDir() / "maps" / "v1" / "world", cachesPath() / "v1" / "world",
                          std::filesystem::copy_options::recursive);
    RoutingServiceFixture::SetUp();
    if (HasFatalFailure()) {
      return;
    }
    // Each test starts from this demo route; the newApiLines call after it drains the log, so
    // later reads hold only the test's own engine calls.
    route = computeRoute(*demoRoute());
    ASSERT_NE(route, nullptr);
    newApiLines();
  }

  // Narrows the route ID to the int32_t that the by-ID queries take.
  int32_t routeId() const { return static_cast<int32_t>(route->routeID()); }

  std::shared_ptr<TSRouteInformation> route;
};

TEST_F(RoutingServiceQueriesTest, ARoutesPointsRunFromStartToDestinationWithHeightsWhenAsked) {
  const auto plain = service->routeCoordinatesForRouteWithId(routeId());
  ASSERT_GE(plain.size(), 2u);
  EXPECT_LT(plain.front().distanceFrom(kStart), 100);
  EXPECT_LT(plain.back().distanceFrom(kDestination), 100);
  // Without extended point info, every point has altitude 0.
  EXPECT_TRUE(std::all_of(plain.begin(), plain.end(),
                          [](const platform::Location& point) { return point.altitude == 0; }));

  auto extended = demoRoute();
  extended->setRequestExtendedRoutePointsInfo(true);
  const auto withHeights = computeRoute(*extended);
  ASSERT_NE(withHeights, nullptr);
  // Once a route with extended info has been computed, the service reports that elevation data is
  // requested.
  EXPECT_TRUE(service->requestElevationData());
  const auto points =
      service->routeCoordinatesForRouteWithId(static_cast<int32_t>(withHeights->routeID()));
  ASSERT_GE(points.size(), 2u);
  EXPECT_LT(points.front().distanceFrom(kStart), 100);
  // Monte Carlo lies on the hillside above the harbour.
  EXPECT_TRUE(std::any_of(points.begin(), points.end(), [](const platform::Location& point) {
    return point.altitude > 20 && point.altitude < 200;
  }));
  // The heights come from the extended-points engine call.
  EXPECT_NE(newApiLines().find("\tVX_GetRouteByUniqueIdAsExtendedPoints"), std::string::npos);
}

TEST_F(RoutingServiceQueriesTest, ARoutesCountriesAreThoseOfMonacoAndWhereItLeavesIt) {
  // The demo route did not ask for country codes, so it has none.
  EXPECT_TRUE(service->routeCountriesForRouteWithId(routeId()).empty());
  auto settings = demoRoute();
  settings->setRequestCountryCodes(true);
  const auto withCountries = computeRoute(*settings);
  ASSERT_NE(withCountries, nullptr);
  const auto countries =
      service->routeCountriesForRouteWithId(static_cast<int32_t>(withCountries->routeID()));
  EXPECT_NE(std::find(countries.begin(), countries.end(), "MC"), countries.end());
  // Any country other than Monaco or France fails the test.
  for (const std::string& country : countries) {
    EXPECT_TRUE(country == "MC" || country == "FR") << country;
  }
}

TEST_F(RoutingServiceQueriesTest, TheAdviceListNeedsAdvisorSettingsAndFollowsTheRoute) {
  service->setAdvisorConfigurationSettings(nullptr);
  newApiLines();
  try {
    service->routeAdviceListWithDistanceFormat(0);
    ADD_FAILURE() << "no exception";
  } catch (const TSKitException& exception) {
    EXPECT_EQ(exception.name(), "Invalid advisor language");
  }
  EXPECT_EQ(newApiLines().find("\tVX_"), std::string::npos);

  service->setAdvisorConfigurationSettings(TSAdvisorSettings::advisorSettings());
  const auto advice = service->routeAdviceListWithDistanceFormat(0);
  ASSERT_GE(advice.size(), 2u);
  // The distance to the destination never increases from one advice to the next.
  for (size_t index = 1; index < advice.size(); ++index) {
    EXPECT_LE(advice[index]->distanceToDestination(), advice[index - 1]->distanceToDestination());
  }
  // Building the list sends the measurement unit to the engine.
  EXPECT_NE(newApiLines().find("\tVX_SetMeasurementUnit"), std::string::npos);
}

TEST_F(RoutingServiceQueriesTest, AnAdvicePictureNeedsACrossing) {
  const auto colors = TSVisualAdviceConfiguration::visualAdviceColor();
  colors->setRouteStreetColor(platform::Color{1, 0, 0, 1});
  colors->setBackgroundColor(platform::Color{0, 0, 1, 1});
  const auto file = platform::AppFolders::standard().documents() / "firstVisualAdvisorImage.png";
  // The file is removed first, so the existence checks reflect only this test.
  std::filesystem::remove(file);

  TSRouteAdvice plain;
  // The advice names a file elsewhere, yet a drawn picture goes to the documents folder, so this
  // path does not choose the output.
  plain.setVisualAdviceFile("/elsewhere/firstVisualAdvisorImage.png");
  EXPECT_EQ(service->visualAdviceImageForRouteAdvice(plain, *colors), nullptr);
  // Without a crossing descriptor no picture is returned and no file is written.
  EXPECT_FALSE(std::filesystem::exists(file));

  TSRouteAdvice turn = plain;
  auto crossing = std::make_shared<TSCrossingDescriptor>();
  crossing->setRouteAngle(90.0f);
  crossing->setAllowedRoutesAngles({-90.0f});
  turn.setCrossingDescriptor(crossing);
  const auto image = service->visualAdviceImageForRouteAdvice(turn, *colors);
  ASSERT_NE(image, nullptr);
  EXPECT_TRUE(std::filesystem::is_regular_file(file));
  using Pixel = std::array<uint8_t, 4>;
  // The top-left pixel is the background colour (0, 0, 1, 1), which becomes 0, 0, 255, 255.
  EXPECT_EQ(image->pixel(0, 0), (Pixel{0, 0, 255, 255}));
  // The scan stops at the first pixel in the route colour, pure red.
  bool routeDrawn = false;
  for (int y = 0; y < image->pixelHeight() && !routeDrawn; ++y) {
    for (int x = 0; x < image->pixelWidth() && !routeDrawn; ++x) {
      routeDrawn = image->pixel(x, y) == Pixel{255, 0, 0, 255};
    }
  }
  EXPECT_TRUE(routeDrawn);

  // Once the engine is gone nothing is drawn, and the picture of the last junction is neither
  // returned nor touched.
  const auto written = std::filesystem::last_write_time(file);
  VX_Finalize();
  EXPECT_EQ(service->visualAdviceImageForRouteAdvice(turn, *colors), nullptr);
  EXPECT_EQ(std::filesystem::last_write_time(file), written);
}

TEST_F(RoutingServiceQueriesTest, RouteChangesAndTheCacheReachTheEngineAndTheLog) {
  service->addViaPoint(*TSViaPoint::viaPoint(5, platform::Location{43.7350, 7.4200}), 0);
  service->removeViaPoint(5);
  service->blockRoads(150);
  service->unBlockAllRoads();
  // Caching an unknown route ID fails and caching the computed route succeeds; the kit log shows
  // status 0 for the success and only a status prefix for the unknown ID.
  EXPECT_FALSE(service->saveRouteToCache(987654));
  EXPECT_TRUE(service->saveRouteToCache(route->routeID()));
  service->loadRouteFromCache(route->routeID());
  service->removeRouteFromCache(route->routeID());
  service->clearAllRoutesFromCache();
  service->clearRouteAlternatives();

  const std::string api = newApiLines();
  // Engine lines are matched by a tab-prefixed substring, so only their start has to agree.
  for (const char* line :
       {"\tVX_AddViaPoint: longitude", "\tVX_RemoveViaPoint: unique Id 5", "\tVX_BlockRoads 150",
        "\tVX_UnBlockAllRoads", "\tVX_CacheRoute 987654", "\tVX_LoadCachedRoute",
        "\tVX_UnCacheRoute", "\tVX_UnCacheAllRoutes", "\tVX_ClearRoutes 1"}) {
    EXPECT_NE(api.find(line), std::string::npos) << line;
  }
  // The kit log records the same operations in its own wording, with the IDs and the distance.
  const std::string kit = kitLog();
  const std::string id = std::to_string(route->routeID());
  for (const std::string& line :
       {std::string("add viapoint with ID 5, at location 43.73"),
        std::string("remove viapoint with ID 5."), std::string("blockRoads at distance 150.000000"),
        std::string("unBlockAllRoads"), std::string("saveRoute route id = 987654, status = "),
        "saveRoute route id = " + id + ", status = 0", "loadRouteFromCache route id = " + id,
        "removeRouteFromCache route id = " + id, std::string("clearRoutesFromCache")}) {
    EXPECT_NE(kit.find(line), std::string::npos) << line;
  }
  // The alternatives are gone, the main route stays.
  EXPECT_FALSE(service->routeCoordinatesForRouteWithId(routeId()).empty());
}

TEST_F(RoutingServiceQueriesTest, TrafficAndTrackRequestsReachTheEngine) {
  // No traffic exists: a route has no incidents to read.
  EXPECT_TRUE(service->trafficIncidentsOnRouteWithID(route->routeID()).empty());
  EXPECT_TRUE(service->updateTrafficIncidentsOnRouteWithID(route->routeID()).empty());
  // The block and unblock lines are matched with a trailing newline, so ID 7 cannot match a longer
  // ID that starts with 7.
  service->blockIncidentWithId(7);
  service->unblockIncidentWithId(7);
  service->rerouteWithTrafficInfo();
  auto settings = demoRoute();
  settings->setRequestAdvices(false);
  service->calculateRouteWithSettings(*settings, {kStart, kDestination});
  // The GPX path reaches the engine as given, even though no such file exists.
  service->startRouteFromGPXFile("/nowhere/track.gpx");

  const std::string api = newApiLines();
  for (const char* line :
       {"\tVX_GetIncidentsOnRouteByUniqueId", "\tVX_GetRouteByUniqueIdAsIncidentIds",
        "\tVX_BlockIncident 7\n", "\tVX_UnBlockIncident 7\n", "\tVX_RerouteWithTraffic",
        "\tVX_CreateRouteFromGpsPoints\n", "\tVX_SetRouteFromGpxFile /nowhere/track.gpx 4 3\n"}) {
    EXPECT_NE(api.find(line), std::string::npos) << line;
  }
}

TEST_F(RoutingServiceQueriesTest, InsetsReachTheEngineTopBottomLeftRightAndSaturate) {
  struct Row {
    platform::EdgeInsets insets;
    const char* line;
  };
  const double inf = std::numeric_limits<double>::infinity();
  // Insets reach the engine as top, bottom, left, right, truncated toward zero: 10.9, 20.5, 30.2,
  // 40.7 give 10 30 20 40. NaN becomes 0, -inf becomes INT_MIN, and both +inf and 1e30 become
  // INT_MAX.
  const Row rows[] = {
      {{10.9, 20.5, 30.2, 40.7}, "VX_ZoomToRoute 1.000000 1.000000 10 30 20 40\n"},
      {{std::nan(""), -inf, inf, 1e30},
       "VX_ZoomToRoute 1.000000 1.000000 0 2147483647 -2147483648 2147483647\n"},
  };
  for (const Row& row : rows) {
    service->zoomToRouteWithInsets(row.insets, 0.3);
    EXPECT_NE(newApiLines().find(std::string("\t") + row.line), std::string::npos) << row.line;
  }
}

}  // namespace
