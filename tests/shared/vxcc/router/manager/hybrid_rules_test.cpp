// The hybrid mode's routing rules over routes whose totals the test sets: when a route
// computed on board is checked against the route server's, and when the server's replaces
// it.

#include <gtest/gtest.h>

#include <string>

#include "shared/vxcc/router/manager/HybridRules.h"
#include "shared/vxcc/router/vocabulary/HybridRouteRules.h"
#include "tests/shared/vxcc/router/map/RouterLogFolder.h"

namespace {

// Degrees of latitude along 4000 m of a meridian on the rules' sphere.
constexpr double kFourKilometresOfLatitude = 4000.0 / 6372564.0 * 57.29577951308232;

// Each case changes one field from these defaults and expects false; the defaults alone (missing
// tiles, missing area, online, 8001 m, nothing else set) are the only mix that asks the server.
struct Case {
  const char* name;
  bool tilesMissing = true;
  bool routeAreaMissing = true;
  bool online = true;
  float routeLength = 8001.0f;
  bool viaPoint = false;
  bool oneWayFactor = false;
  bool liveTraffic = false;
  bool slopes = false;
  bool asksServer = true;
};

TEST(HybridRulesTest, TheServerIsAskedOnlyForALongRouteWhoseAreaIsMissing) {
  const Case cases[] = {
      {.name = "too long for 4000 m"},
      {.name = "twice the air distance", .routeLength = 7999.0f, .asksServer = false},
      {.name = "no tiles missing", .tilesMissing = false, .asksServer = false},
      {.name = "area on the device", .routeAreaMissing = false, .asksServer = false},
      {.name = "offline", .online = false, .asksServer = false},
      {.name = "via point", .viaPoint = true, .asksServer = false},
      {.name = "one-way factor", .oneWayFactor = true, .asksServer = false},
      {.name = "live traffic", .liveTraffic = true, .asksServer = false},
      {.name = "slopes", .slopes = true, .asksServer = false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SRouteSolverInput input;
    input.startGeo = {0.0f, 0.0f};
    // The destination lies 4000 m north of the start, so twice the air distance is 8000 m: 8001 m
    // is past it and 7999 m is not.
    input.destinationGeo = {0.0f, static_cast<float>(kFourKilometresOfLatitude)};
    if (c.viaPoint) {
      input.viaPoints.emplace_back();
    }
    if (c.oneWayFactor) {
      // Setting a single one-way factor to 2 is enough to keep the route on board.
      input.oneWayFactors[8] = 2.0f;
    }
    input.routeProfile.useLiveTraffic = c.liveTraffic;
    input.routeProfile.useSlopes = c.slopes;
    CRoute route(0, "");
    route.routeLength = c.routeLength;
    if (c.tilesMissing) {
      route.missingTiles.insert(3);
    }
    EXPECT_EQ(routingRulesAskServer(input, route, c.routeAreaMissing, c.online), c.asksServer);
  }
}

TEST(HybridRulesTest, ARouteWithEveryTileSaysWhyItStaysOnBoard) {
  RouterLogFolder log;
  SRouteSolverInput input;
  CRoute route(0, "");
  route.routeLength = 100000.0f;
  // With no missing tiles, even a 100 km route with its area missing while online stays on board,
  // and the log records why.
  EXPECT_FALSE(routingRulesAskServer(input, route, true, true));
  EXPECT_NE(log.text().find("Hybrid mode: do NOT go online."), std::string::npos);
}

TEST(HybridRulesTest, TheServersRouteReplacesOnlyWhenMoreThanAMinuteFaster) {
  // The server's route is 61 s faster here; at exactly 60 s faster (940 against 1000) it is not,
  // so the minute is a strict bound.
  EXPECT_TRUE(isServerRouteFaster(1000.0f - 61.0f, 1000.0f));
  EXPECT_FALSE(isServerRouteFaster(1000.0f - 60.0f, 1000.0f));
}

}  // namespace
