// The engine's options of a route request and the output bits of track requests, made from
// route settings alone.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <memory>

#include "TSMapsFramework/TSMaps/Common/route/TSRouteSettings.h"
#include "TSMapsFramework/TSMaps/Routing/TSRouteRequestOptions.h"
#include "TSMapsFramework/TSMaps/Routing/TSRoutingService.h"

namespace {

// Every via point gets ID 1; only the location matters in these tests.
std::shared_ptr<TSViaPoint> viaPointAt(double latitude, double longitude) {
  return TSViaPoint::viaPoint(1, platform::Location{latitude, longitude});
}

// Default settings ask for a 2000 m corridor, one route with no alternatives or via points, and no
// route flags.
TEST(RoutingServiceOptionsTest, DefaultSettingsAskOneRenderedRouteThroughAWideCorridor) {
  const TSRouteSettings settings;
  for (const bool hasMapView : {true, false}) {
    SCOPED_TRACE(hasMapView);
    const VXRouteRequestOptions options = tsRouteRequestOptions(settings, hasMapView);
    EXPECT_EQ(options.corridorWidth, 2000.0f);
    // Only the fourth switch depends on hasMapView; the other three are fixed by the default
    // settings.
    EXPECT_EQ(options.requestSwitches, (std::array<bool, 4>{true, false, true, hasMapView}));
    EXPECT_EQ(options.routeFlags, VXRouteFlags{});
    EXPECT_EQ(options.alternativesKind, 0);
    EXPECT_EQ(options.alternativesCount, 1);
    EXPECT_TRUE(options.alternativeModes.empty());
    EXPECT_FALSE(options.alternativesFlag);
    EXPECT_TRUE(options.viaPoints.empty());
    EXPECT_EQ(options.viaMode, 0);
  }
}

// The custom alternative carries its own mode, route count, traffic, slopes and restrictions, so
// its translation can be checked below.
TEST(RoutingServiceOptionsTest, TheNumberOfRoutesChoosesTheAlternatives) {
  auto custom = TSRouteAlternativeSettings::routeAlternativeSettings();
  custom->setRouteMode(TSRouteModeCarShortest);
  custom->setNumberOfRoutes(2);
  custom->setUseLiveTraffic(true);
  custom->setUseSlopes(true);
  custom->setRouteRestrictions({.avoidTollRoads = true, .avoidBicycleCarry = true});
  struct Row {
    const char* name;
    uint32_t routes;
    int32_t trafficRoutingMode;
    std::optional<TSRouteSettings::Alternatives> alternatives;
    int32_t kind;
    int32_t count;
    size_t modes;
  };
  // With no custom list the kind is 1, or 3 with traffic mode 1 (for example, 3 routes with
  // traffic gives kind 3 and count 3). A custom list gives kind 2 with one mode per non-null
  // entry. Asking for at most one route gives kind 0 and count 1 even with a list. An empty list
  // acts like no list. A count above INT32_MAX saturates.
  const Row rows[] = {
      {"none asked", 0, 0, std::nullopt, 0, 1, 0},
      {"one", 1, 1, TSRouteSettings::Alternatives{custom}, 0, 1, 0},
      {"default", 3, 0, std::nullopt, 1, 3, 0},
      {"default with traffic", 3, 1, std::nullopt, 3, 3, 0},
      {"empty list is the default", 2, 0, TSRouteSettings::Alternatives{}, 1, 2, 0},
      {"custom, empty entries skipped", 3, 1, TSRouteSettings::Alternatives{nullptr, custom}, 2, 3,
       1},
      {"saturated count", 4'000'000'000u, 0, std::nullopt, 1, std::numeric_limits<int32_t>::max(),
       0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TSRouteSettings settings;
    settings.setMaximumReturnedRoutes(row.routes);
    settings.setTrafficRoutingMode(row.trafficRoutingMode);
    settings.setAlternativeRouteCalculations(row.alternatives);
    settings.setFilterAlternatives(true);
    const VXRouteRequestOptions options = tsRouteRequestOptions(settings, true);
    EXPECT_EQ(options.alternativesKind, row.kind);
    EXPECT_EQ(options.alternativesCount, row.count);
    EXPECT_EQ(options.alternativeModes.size(), row.modes);
    EXPECT_EQ(options.alternativesFlag, row.kind == 2);
  }

  TSRouteSettings settings;
  settings.setMaximumReturnedRoutes(3);
  settings.setAlternativeRouteCalculations(TSRouteSettings::Alternatives{custom});
  // With 3 routes asked and the custom list, the single alternative mode comes from the custom
  // settings.
  const VXAlternateRouteMode mode = tsRouteRequestOptions(settings, true).alternativeModes.at(0);
  EXPECT_EQ(mode.routeMode, 0);
  EXPECT_EQ(mode.routeCount, 2);
  // The mode takes routeCount 2 from the custom number of routes and maxRoutes -1. Its flags are
  // the custom restrictions plus live traffic, which also turns on useLiveTrafficETA.
  EXPECT_EQ(mode.maxRoutes, -1);
  EXPECT_EQ(mode.flags, (VXRouteFlags{.avoidTollRoads = true,
                                      .useLiveTraffic = true,
                                      .useLiveTrafficETA = true,
                                      .useSlopes = true,
                                      .avoidBicycleCarry = true}));
}

TEST(RoutingServiceOptionsTest, RequestFlagsViaPointsAndCorridorComeFromTheSettings) {
  TSRouteSettings settings;
  settings.setRouteRestrictions(
      {.avoidHighways = true, .avoidFerryLines = true, .avoidBicycleWalk = true});
  settings.setUseLiveTraffic(true);
  // A negative corridor width is passed on unchanged as -5.0f.
  settings.setRouteCorridorWidth(-5);
  settings.setDownloadRouteCorridor(false);
  settings.setWaitForCorridorDownload(true);
  settings.setDestinationIsPoint(false);
  settings.setShouldBeRendered(false);
  settings.setViaPoints(
      TSRouteSettings::ViaPoints{viaPointAt(43.73, 7.42), nullptr, viaPointAt(43.74, 7.43)});
  const VXRouteRequestOptions options = tsRouteRequestOptions(settings, true);
  EXPECT_EQ(options.corridorWidth, -5.0f);
  // Each switch differs from the default row, and the fourth is false here even though a map view
  // exists.
  EXPECT_EQ(options.requestSwitches, (std::array<bool, 4>{false, true, false, false}));
  // Asking for live traffic also sets useLiveTrafficETA in the route flags.
  EXPECT_EQ(options.routeFlags, (VXRouteFlags{.avoidHighways = true,
                                              .avoidFerryLines = true,
                                              .useLiveTraffic = true,
                                              .useLiveTrafficETA = true,
                                              .avoidBicycleWalk = true}));
  ASSERT_EQ(options.viaPoints.size(), 2u);
  EXPECT_FLOAT_EQ(options.viaPoints[1].latitude, 43.74f);
}

TEST(RoutingServiceOptionsTest, TrackRequestsAskTheOutputTheSettingsWant) {
  struct Row {
    bool advice;
    bool rendered;
    bool countries;
    bool extended;
    int bits;
  };
  // Advices give 3, rendering 1, country codes 8, and extended info adds 16. Rendered with
  // extended is 1 + 16 = 17, and all four together are 3 | 1 | 8 | 16 = 27, since bit 1 is already
  // part of 3.
  const Row rows[] = {
      {true, false, false, false, 3},  {false, true, false, false, 1},
      {false, false, false, false, 0}, {false, false, true, false, 8},
      {true, true, true, true, 27},    {false, true, false, true, 17},
  };
  for (const Row& row : rows) {
    TSRouteSettings settings;
    settings.setRequestAdvices(row.advice);
    settings.setShouldBeRendered(row.rendered);
    settings.setRequestCountryCodes(row.countries);
    settings.setRequestExtendedRoutePointsInfo(row.extended);
    EXPECT_EQ(TSRoutingService::routeOutputForSettings(settings), row.bits)
        << row.advice << row.rendered << row.countries << row.extended;
  }
}

}  // namespace
