// The route server's traffic branches against the process's traffic manager: the live-traffic
// flags a request keeps in each service state, and the incidents a route answer lists.
// Every test makes the one manager of its process.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <json/json.h>

#include "shared/vxcc/router/route/CRoute.h"
#include "shared/vxcc/router/route/SRouteSolverInput.h"
#include "shared/vxcc/router/server/CRouteAsJson.h"
#include "shared/vxcc/router/server/CRouteServerRequestTs.h"
#include "shared/vxcc/router/server/RouteAnswerFlags.h"
#include "shared/vxcc/router/vocabulary/RouteMode.h"
#include "shared/vxcc/traffic/IncidentTileContent.h"
#include "shared/vxcc/traffic/TrafficManager.h"

namespace {

// Each test keeps this pointer for its whole body, so the manager stays alive while routing modes
// are set and answers are written.
std::shared_ptr<TrafficManager> trafficManager() {
  return TrafficManager::create(nullptr, TrafficTiming{{}, 0.001});
}

// The profile a route request sends, read back from its "profileCode".
SRouteProfile sentProfile(const SRouteSolverInput& input) {
  std::string query;
  uint32_t parts = 0;
  // Only the query text is read back. The part count is filled in and then dropped.
  CRouteServerRequestTs().buildRouteQuery(input, query, parts);
  const std::string key = "&profileCode=";
  const std::size_t start = query.find(key);
  EXPECT_NE(start, std::string::npos) << query;
  SRouteProfile profile;
  // std::stoul stops at the first non-digit, so the next '&' parameter after the code never enters
  // the number.
  profile.decodeProfileCode(static_cast<uint32_t>(std::stoul(query.substr(start + key.size()))));
  return profile;
}

TEST(RouteServerTrafficTest, RequestsKeepLiveTrafficOnlyWhileTheServiceRuns) {
  const std::shared_ptr<TrafficManager> traffic = trafficManager();
  SRouteSolverInput input;
  input.startMercator = {17637000, 12338000};
  input.destinationMercator = {17640000, 12340000};
  input.routeProfile.fromRouteMode(kRouteModeCarFastest);
  // All three traffic flags start on, so each case shows which of them the server drops.
  input.routeProfile.useLiveTraffic = true;
  input.routeProfile.useLiveTrafficETA = true;
  input.routeProfile.useIncidents = true;

  // Each row gives the routing mode to set, the service state expected from it, and the flags the
  // sent profile should keep. For example, mode 2 keeps live traffic but drops incidents, while
  // modes 0 and 4 drop both.
  const struct {
    int32_t routingMode;
    int32_t state;
    bool liveTraffic;
    bool incidents;
  } cases[] = {
      {1, 1, true, true},   {2, 2, true, false},  {3, 3, true, false},
      {0, 0, false, false}, {4, 4, false, false},
  };
  for (const auto& c : cases) {
    traffic->setRoutingMode(c.routingMode);
    ASSERT_EQ(traffic->getServiceState(), c.state) << c.routingMode;
    const SRouteProfile sent = sentProfile(input);
    EXPECT_EQ(sent.useLiveTraffic, c.liveTraffic) << c.routingMode;
    // The ETA flag is expected to follow the live-traffic flag in every row.
    EXPECT_EQ(sent.useLiveTrafficETA, c.liveTraffic) << c.routingMode;
    EXPECT_EQ(sent.useIncidents, c.incidents) << c.routingMode;
    // The caller's input is not changed.
    EXPECT_TRUE(input.routeProfile.useLiveTraffic);
  }
}

// The incidents' segments and the route's elements share this tile, so their segment numbers can
// match.
constexpr int32_t kRouteTile = 7;

// Whole segments of the route's tile, 10 minutes over 2 km.
Incident incidentAt(int32_t id, int32_t openCode, int32_t x, int32_t y,
                    const std::vector<int32_t>& segDirs) {
  Incident incident;
  incident.id = id;
  incident.openCode = openCode;
  incident.type = 16;
  incident.severity = 3;
  incident.x = x;
  incident.y = y;
  incident.delayMins = 10.0f;
  incident.delayKms = 2.0f;
  incident.auxNumber1 = 2;
  incident.auxNumber2 = 401;
  incident.auxText1 = "2026/12/17T08:00:00Z";
  incident.roadName = "Boulevard";
  incident.description = "Closed";
  for (const int32_t segDir : segDirs) {
    TrafficSegmentRecord segment;
    segment.tileId = kRouteTile;
    // segDir packs the segment index above a direction bit. For example, 5 gives index 2 and
    // direction 1, 8 gives index 4 and direction 0, and 6 gives index 3 and direction 0.
    segment.segmentIndex = segDir >> 1;
    segment.direction = static_cast<uint8_t>(segDir & 1);
    segment.buckets = {0};
    incident.segments.push_back(segment);
  }
  return incident;
}

TEST(RouteServerTrafficTest, RouteAnswersListTheIncidentsOnTheRouteWithinItsBox) {
  const std::shared_ptr<TrafficManager> traffic = trafficManager();
  // With mode 3 set, this test expects answers to list incidents. After mode 2 at the end, it
  // expects none.
  traffic->setRoutingMode(3);
  CRoute route(0, "");
  // The box runs from 16777216 to 16777232 in x and from 16777200 to 16777216 in y. Incident 30
  // sits on its maximum corner, so a point on the edge must still count as inside.
  route.mercBBox = BBox2<MercatorPosition>(16777216, 16777200, 16777232, 16777216);
  // These are segDirs 5 and 8, the same two that incident 30 covers.
  route.elements = {{.segDir = 5, .tileId = kRouteTile}, {.segDir = 8, .tileId = kRouteTile}};
  const auto answer = [&] {
    Json::Value root;
    CRouteAsJson().writeRoute(route, root, 0, RouteAnswerFlags::kIncidents);
    return root["route"]["incidents"];
  };
  // Before any incident tile is published, the answer has no incidents member at all.
  EXPECT_TRUE(answer().isNull());

  traffic->publishIncidentTile(
      kRouteTile,
      buildIncidentTile(kRouteTile, {
                                        // On both elements, on the box's corner: listed once.
                                        incidentAt(30, 0, 16777232, 16777216, {5, 8}),
                                        // On the route, outside its box.
                                        incidentAt(20, 1, 0, 0, {8}),
                                        // Inside the box, off the route.
                                        incidentAt(10, 1, 16777220, 16777210, {6}),
                                    }));
  const Json::Value incidents = answer();
  ASSERT_TRUE(incidents.isArray()) << incidents;
  ASSERT_EQ(incidents.size(), 1u) << incidents;
  const Json::Value& closure = incidents[0];
  EXPECT_EQ(closure["id"].asString(), "30");
  EXPECT_TRUE(closure["closure"].asBool());
  // The incident was built with type 16, yet the answer is expected to report type 3.
  EXPECT_EQ(closure["type"].asInt(), 3);
  EXPECT_EQ(closure["severity"].asInt(), 3);
  // The version comes from auxNumber1 (2), and the event code from auxNumber2 (401).
  EXPECT_EQ(closure["version"].asInt(), 2);
  EXPECT_EQ(closure["eventCode"].asInt(), 401);
  EXPECT_EQ(closure["startTime"].asString(), "2026/12/17T08:00:00Z");
  // Only the end time's length is checked: it must have the same format as the start time.
  EXPECT_EQ(closure["endTime"].asString().size(), std::string("2026/12/17T08:30:00Z").size());
  // x is 16777232, which is 16 units past 16777216. At 360/2^25 degrees per unit that gives
  // 16*360/2^25, and y 16777216 gives latitude 0.
  EXPECT_NEAR(closure["lon"].asDouble(), 16.0 * 360.0 / (1 << 25), 1e-9);
  EXPECT_NEAR(closure["lat"].asDouble(), 0.0, 1e-9);
  EXPECT_DOUBLE_EQ(closure["delayMinsFromFreeFlow"].asDouble(), 10.0);
  EXPECT_DOUBLE_EQ(closure["delayKms"].asDouble(), 2.0);
  EXPECT_EQ(closure["roadName"].asString(), "Boulevard");
  EXPECT_EQ(closure["description"].asString(), "Closed");

  // Routing without incidents lists none.
  traffic->setRoutingMode(2);
  // Switching to mode 2 makes the same route's answer drop its incidents member again.
  EXPECT_TRUE(answer().isNull());
}

}  // namespace
