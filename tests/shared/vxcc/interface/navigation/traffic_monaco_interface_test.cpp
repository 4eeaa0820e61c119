// Live traffic through the flat interface over an engine started on a copy of Monaco with the
// kit's day style, the traffic stand-in serving `mapc traffic`'s tree and named in the copy's
// version record: a display request over the harbour asks each tile once and stores the
// service's situation, the style's thresholds limit what is asked, the matcher asks around a
// reported position, and VX_Finalize during downloads ends every traffic thread. Each check
// runs in a process of its own: the traffic manager lives as long as the process.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <map>
#include <memory>
#include <set>
#include <shared_mutex>
#include <string>
#include <utility>
#include <vector>

#include "shared/vxcc/base/http/HttpManager.h"
#include "shared/vxcc/base/http/ServerSettings.h"
#include "shared/vxcc/base/projection/Mercator.h"
#include "shared/vxcc/data/access/SegmentTraffic.h"
#include "shared/vxcc/data/access/SegmentTrafficQuery.h"
#include "shared/vxcc/data/access/TileTrafficInfo.h"
#include "shared/vxcc/interface/navigation/VXAdviceInterface.h"
#include "shared/vxcc/interface/navigation/VXPositionReportInterface.h"
#include "shared/vxcc/interface/navigation/VXPositioningInterface.h"
#include "shared/vxcc/interface/navigation/VXRouteQueryInterface.h"
#include "shared/vxcc/interface/navigation/VXRouteRequestInterface.h"
#include "shared/vxcc/interface/navigation/VXTrafficInterface.h"
#include "shared/vxcc/overlays/traffic/TrafficRenderer.h"
#include "shared/vxcc/positioning/MapMatcher.h"
#include "shared/vxcc/render/MapRenderer.h"
#include "shared/vxcc/router/manager/RouteManager.h"
#include "shared/vxcc/router/route/CRoute.h"
#include "shared/vxcc/router/vocabulary/RouteMode.h"
#include "shared/vxcc/state/VXEngineState.h"
#include "shared/vxcc/style/StyleCollection.h"
#include "shared/vxcc/style/StyleContent.h"
#include "shared/vxcc/traffic/TrafficManager.h"
#include "tests/shared/vxcc/data/MonacoMapCopy.h"
#include "tests/shared/vxcc/interface/ScratchEngineTest.h"
#include "tests/shared/vxcc/router/manager/RouteReports.h"
#include "tests/shared/vxcc/traffic/TrafficManagerProbe.h"
#include "tests/support/Eventually.h"
#include "tests/support/ParsedJson.h"
#include "tools/traffic_service/TrafficService.h"

namespace {

constexpr int kRealSource = 0;
constexpr int32_t kDetailLevel = 1;
// The harbour, and the view drawn over it: 512 points square.
constexpr double kHarbourLongitude = 7.4246;
constexpr double kHarbourLatitude = 43.7350;
constexpr double kViewPoints = 512.0;
// The stand-in's globs: one '*' per path step.
constexpr const char* kFlowGlob = "VxTraffic/*/*/*/*/";
constexpr const char* kIncidentGlob = "VxIncidents/*/*/*/*/";
// A route's points this near the closure's position run along the closed stretch.
constexpr double kOnTheClosureMetres = 50.0;
// A route element's tile id without the routing map's level bits.
constexpr int32_t kRoutingTileIdMask = 0x3FFFF;

std::atomic<int> refreshedCalls{0};
void countRefreshed() {
  ++refreshedCalls;
}

std::string dataDir() {
  const char* dir = std::getenv("YPK_DATA_DIR");
  return dir != nullptr ? dir : "";
}

// The box a view of kViewPoints at `zoom` over the harbour shows.
MercatorBox harbourView(float zoom) {
  VXViewState view;
  view.applyZoom(zoom);
  const vec2<double> centre = gpsToMercator(kHarbourLongitude, kHarbourLatitude);
  const double half = kViewPoints / 2.0 / view.scale;
  return {static_cast<int32_t>(centre.x - half), static_cast<int32_t>(centre.y - half),
          static_cast<int32_t>(centre.x + half), static_cast<int32_t>(centre.y + half)};
}

class TrafficMonacoInterfaceTest : public ScratchEngineTest {
 protected:
  void SetUp() override {
    ScratchEngineTest::SetUp();
    ASSERT_TRUE(monaco.available()) << "run the monaco_traffic target first";
    manifest = parsedJson(readWholeFile(dataDir() + "/traffic/traffic-manifest.json"));
    service = std::make_unique<standin::TrafficService>(dataDir() + "/traffic/service");
    service->start();
    // The version record names the stand-in as the traffic service and incidents server.
    const std::string entry = std::to_string(MonacoMapCopy::kVersion) +
                              " 23000 http://127.0.0.1:9/ router 1.0 names 2.0 " +
                              service->flowServiceUrl() + " " + service->incidentServiceUrl();
    ASSERT_EQ(std::system((std::string(MAPC_PATH) + " versionlist --output " +
                           monaco.parameters.dataPaths[0] + "/v1/version.txt --entry '" + entry +
                           "' > /dev/null 2>&1")
                              .c_str()),
              0);
    parameters.dataPaths[0] = monaco.parameters.dataPaths[0];
    parameters.preinstalledMapsPath = monaco.parameters.preinstalledMapsPath;
    parameters.styleFolderPath = YPK_DAY_STYLE;
    parameters.styleFilePath = std::string(YPK_DAY_STYLE) + "daystyle.json";
    parameters.styleDetailLevel = kDetailLevel;
    parameters.router.routingConfigPath = YPK_BUILT_ROUTING;
    start();
    tessara::HTTP::HttpManager::getInstance().setOnline(true);
    VX_SetTrafficInfoRefreshedCallback(&countRefreshed);
  }
  void TearDown() override {
    ScratchEngineTest::TearDown();
    if (service != nullptr) {
      service->stop();
    }
  }

  static TrafficManager& manager() { return *VXEngineState::instance().trafficManager; }
  static TrafficRenderer& drawing() {
    return VXEngineState::instance().renderer->trafficRenderer();
  }
  // The style's threshold of a table for the engine's detail level.
  static float styleThreshold(bool fc3) {
    const StyleCollection& style = *VXEngineState::instance().currentStyle.load();
    const std::shared_ptr<const StyleContent> content = style.snapshot();
    const auto& table = fc3 ? content->fc3TrafficZoomThresholds : content->fc1TrafficZoomThresholds;
    return static_cast<float>(table.at(static_cast<int32_t>(style.detailLevel())));
  }
  // What the frame asks for at `zoom` over the harbour.
  static void requestHarbour(float zoom) {
    drawing().requestVisibleTraffic(harbourView(zoom), zoom);
  }

  // Monaco's road tiles, as the manifest lists their flow.
  std::set<int32_t> roadTiles() const {
    std::set<int32_t> tiles;
    for (const Json::Value& tile : manifest["situations"]["a"]["tiles"]) {
      tiles.insert(tile["tile"].asInt());
    }
    return tiles;
  }
  // Recorded requests per path, below "/Traffic/2.0/".
  std::map<std::string, int> requestCounts() const {
    std::map<std::string, int> counts;
    for (const standin::RecordedRequest& request : service->requests()) {
      ++counts[request.path];
    }
    return counts;
  }
  static std::string flowPath(int32_t tile, int32_t level) {
    return std::string(standin::TrafficService::kFlowPath) +
           std::to_string(MonacoMapCopy::kVersion) + "/" + std::to_string(tile) + "/" +
           std::to_string(level) + "/0/";
  }
  static std::string incidentPath(int32_t tile) {
    return std::string(standin::TrafficService::kIncidentPath) +
           std::to_string(MonacoMapCopy::kVersion) + "/" + std::to_string(tile) + "/0/0/";
  }

  MonacoMapCopy monaco;
  Json::Value manifest;
  std::unique_ptr<standin::TrafficService> service;
};

TEST_F(TrafficMonacoInterfaceTest, ADisplayRequestAsksEachTileOnceAndStoresTheSituation) {
  refreshedCalls = 0;
  VX_RenderTraffic(3);
  requestHarbour(15.0f);
  const std::set<int32_t> tiles = roadTiles();
  const std::size_t expected = tiles.size() * 3;
  ASSERT_TRUE(service->waitForHits(kFlowGlob, tiles.size() * 2, std::chrono::seconds(30)));
  ASSERT_TRUE(service->waitForHits(kIncidentGlob, tiles.size(), std::chrono::seconds(30)));
  ASSERT_TRUE(eventually([&] { return refreshedCalls.load() >= static_cast<int>(expected); }));

  std::map<std::string, int> wanted;
  for (const int32_t tile : tiles) {
    wanted[flowPath(tile, 1)] = 1;
    wanted[flowPath(tile, 3)] = 1;
    wanted[incidentPath(tile)] = 1;
  }
  EXPECT_EQ(requestCounts(), wanted);
  for (const standin::RecordedRequest& request : service->requests()) {
    EXPECT_EQ(request.method, "GET");
    EXPECT_EQ(request.query, ServerSettings::getRequestParameters()) << request.path;
    EXPECT_EQ(request.header("Accept-Encoding").value_or(""), "gzip, deflate") << request.path;
  }
  EXPECT_EQ(refreshedCalls.load(), static_cast<int>(expected));

  // The flow of situation "a", tile by tile and segment by segment.
  for (const Json::Value& listed : manifest["situations"]["a"]["tiles"]) {
    const int32_t tile = listed["tile"].asInt();
    SCOPED_TRACE(tile);
    const std::shared_ptr<const TileTrafficInfo> held = manager().getFlowTileForDisplay(tile);
    ASSERT_NE(held, nullptr);
    SegmentSpeeds speeds;
    held->exportSegmentSpeeds(speeds);
    EXPECT_EQ(speeds.size(), listed["segments"].size());
    for (const Json::Value& segment : listed["segments"]) {
      const int32_t key = segment[0].asInt() * 2 + segment[1].asInt();
      const auto found = speeds.find(key);
      ASSERT_NE(found, speeds.end()) << key;
      EXPECT_EQ(found->second.speed, segment[2].asInt()) << key;
      ASSERT_EQ(found->second.splits.size(), segment[3].size()) << key;
      for (Json::ArrayIndex i = 0; i < segment[3].size(); ++i) {
        EXPECT_NEAR(found->second.splits[i], segment[3][i].asDouble() / 256.0, 2.0 / 255.0);
      }
      std::vector<uint8_t> buckets;
      for (const Json::Value& bucket : segment[4]) {
        buckets.push_back(static_cast<uint8_t>(bucket.asInt()));
      }
      EXPECT_EQ(found->second.buckets, buckets) << key;
    }
    // The drawing was told of the changed tile.
    EXPECT_TRUE(drawing().takeChangedTile(static_cast<uint32_t>(tile)));
  }

  // The incidents, by id and on their segments.
  for (const Json::Value& listed : manifest["incidents"]) {
    const int32_t id = listed["id"].asInt();
    SCOPED_TRACE(id);
    Incident incident;
    ASSERT_TRUE(manager().getIncidentById(id, incident));
    EXPECT_EQ(incident.type, listed["type"].asInt());
    EXPECT_EQ(incident.closed, listed["closed"].asBool());
    EXPECT_EQ(incident.roadName, listed["roadName"].asString());
    const Json::Value& first = listed["segments"][0];
    std::vector<CustomRoutingItem> onSegment;
    ASSERT_TRUE(manager().getIncidentsOnSegment(
        first[0].asInt() << 13 | first[1].asInt() << 1 | first[2].asInt(), onSegment));
    bool listedThere = false;
    for (const CustomRoutingItem& item : onSegment) {
      listedThere = listedThere || item.incidentId == id;
    }
    EXPECT_TRUE(listedThere);
  }

  // Drawing off with routing off ends the service.
  VX_RenderTraffic(0);
  EXPECT_EQ(manager().getServiceState(), 0);
}

TEST_F(TrafficMonacoInterfaceTest, TheStylesThresholdsLimitWhatTheDisplayAsksFor) {
  VX_RenderTraffic(3);
  const float fc1 = styleThreshold(false);
  const float fc3 = styleThreshold(true);
  ASSERT_LT(fc1, fc3);
  EXPECT_FLOAT_EQ(manager().fc1ZoomThreshold(), fc1);
  EXPECT_FLOAT_EQ(manager().fc3ZoomThreshold(), fc3);

  // Below the FC1 threshold nothing is asked.
  requestHarbour(fc1 - 0.5f);
  // Between the two only level 1, without incidents.
  requestHarbour(fc3 - 0.5f);
  const std::set<int32_t> tiles = roadTiles();
  ASSERT_TRUE(service->waitForHits(kFlowGlob, tiles.size(), std::chrono::seconds(30)));
  std::map<std::string, int> wanted;
  for (const int32_t tile : tiles) {
    wanted[flowPath(tile, 1)] = 1;
  }
  ASSERT_TRUE(eventually([&] { return requestCounts() == wanted; }));
  EXPECT_EQ(service->hits(kIncidentGlob), 0u);
}

TEST_F(TrafficMonacoInterfaceTest, TheMatcherAsksForTrafficAroundAReportedPosition) {
  ASSERT_TRUE(VX_SelectPositioner(kRealSource));
  ASSERT_TRUE(VX_SetMatchedMode(1));
  // Flow and incidents: the matcher is a routing observer from mode 2 on, and incidents are
  // asked for only while their kind is on.
  VX_SetTrafficRouting(3);
  ASSERT_TRUE(VXEngineState::instance().matcher->attachedToTraffic());
  const std::set<int32_t> tiles = roadTiles();
  // Every Monaco tile lies well within both radii: level 1, level 3 and the incidents.
  std::map<std::string, int> wanted;
  for (const int32_t tile : tiles) {
    wanted[flowPath(tile, 1)] = 1;
    wanted[flowPath(tile, 3)] = 1;
    wanted[incidentPath(tile)] = 1;
  }
  // Fixes along the primary road the manifest names, a step further each time: the matcher
  // asks once it has matched a fix to a road.
  const Json::Value& road = manifest["closedStretch"];
  const double longitude = road["start"]["longitude"].asDouble();
  const double latitude = road["start"]["latitude"].asDouble();
  const double stepLongitude = (road["end"]["longitude"].asDouble() - longitude) / 1000.0;
  const double stepLatitude = (road["end"]["latitude"].asDouble() - latitude) / 1000.0;
  int step = 0;
  ASSERT_TRUE(eventually([&] {
    if (step < 1000) {
      VX_ReportNewPosition(longitude + step * stepLongitude, latitude + step * stepLatitude, 90.0,
                           10.0, 5.0, 3.0, 20.0);
      ++step;
    }
    return requestCounts() == wanted;
  })) << service->requests().size()
      << " requests after " << step << " fixes";
}

TEST_F(TrafficMonacoInterfaceTest, FinalizingDuringDownloadsEndsEveryTrafficThread) {
  service->stall(kFlowGlob, std::chrono::seconds(20));
  service->stall(kIncidentGlob, std::chrono::seconds(20));
  VX_RenderTraffic(3);
  requestHarbour(15.0f);
  ASSERT_TRUE(service->waitForHits(kFlowGlob, 1, std::chrono::seconds(30)));
  const std::shared_ptr<TrafficManager> held = VXEngineState::instance().trafficManager;
  ASSERT_TRUE(VX_Finalize());

  TrafficManagerProbe probe(*held);
  std::future<void> joined = std::async(std::launch::async, [&probe] { probe.joinThreads(); });
  EXPECT_EQ(joined.wait_for(std::chrono::seconds(30)), std::future_status::ready);
  EXPECT_TRUE(TrafficManager::stopRequested());
  EXPECT_EQ(TrafficManager::create(nullptr), held);
}

// The closed stretch of situation "b" in the flow of its tile, both directions.
bool stretchClosed(TrafficManager& manager, const Json::Value& stretch) {
  const std::shared_ptr<const TileTrafficInfo> tile =
      manager.getFlowTileForRouting(static_cast<uint32_t>(stretch["tile"].asInt()));
  if (tile == nullptr) {
    return false;
  }
  SegmentSpeeds speeds;
  tile->exportSegmentSpeeds(speeds);
  for (const Json::Value& segment : stretch["segments"]) {
    for (const int32_t direction : {0, 1}) {
      const auto found = speeds.find(segment.asInt() * 2 + direction);
      if (found == speeds.end() || found->second.buckets.empty() ||
          found->second.buckets.back() != kTrafficBucketClosed) {
        return false;
      }
    }
  }
  return true;
}

TEST_F(TrafficMonacoInterfaceTest, ARouteWithFlowGoesAroundTheClosedStretchAndTakesItWithout) {
  const Json::Value& stretch = manifest["closedStretch"];
  const double startLongitude = stretch["start"]["longitude"].asDouble();
  const double startLatitude = stretch["start"]["latitude"].asDouble();
  const double endLongitude = stretch["end"]["longitude"].asDouble();
  const double endLatitude = stretch["end"]["latitude"].asDouble();
  route_reports::Recorder& reports = route_reports::listen();
  const auto routeAcross = [&] {
    reports.clear();
    VXRouteRequestOptions options;
    options.routeFlags.useLiveTraffic = true;
    VX_SetRouteLongLat(startLongitude, startLatitude, endLongitude, endLatitude, 1,
                       kRouteModeCarFastest, 1, false, options);
    std::vector<route_reports::Report> arrived;
    EXPECT_TRUE(reports.waitForAllCompleted(std::chrono::seconds(120), arrived));
    return arrived.empty() ? route_reports::Report{} : arrived.front();
  };
  // How near a route's points come to the closure's position, on the closed stretch.
  const Json::Value* closure = nullptr;
  for (const Json::Value& incident : manifest["incidents"]) {
    closure = incident["openCode"].asInt() == 0 ? &incident : closure;
  }
  ASSERT_NE(closure, nullptr);
  const auto nearestToClosure = [&](int routeId) {
    std::vector<double> points;
    EXPECT_EQ(VX_GetRouteByUniqueIdAsGPSPoints(routeId, points), 0);
    const vec2<double> at =
        gpsToMercator((*closure)["longitude"].asDouble(), (*closure)["latitude"].asDouble());
    double nearest = 1e12;
    for (std::size_t i = 0; i + 1 < points.size(); i += 2) {
      const vec2<double> p = gpsToMercator(points[i], points[i + 1]);
      nearest = std::min(nearest, greatCircleMetres(p.x, p.y, at.x, at.y));
    }
    return nearest;
  };

  service->switchSituation("b");
  VX_SetTrafficRouting(2);
  manager().requestTrafficForNavigation(startLongitude, startLatitude);
  ASSERT_TRUE(eventually([&] { return stretchClosed(manager(), stretch); }));
  const route_reports::Report around = routeAcross();

  VX_SetTrafficRouting(0);
  const route_reports::Report through = routeAcross();
  // Without traffic the route runs along the stretch, which the route with flow leaves for a
  // longer way round.
  EXPECT_LT(nearestToClosure(through.routeId), kOnTheClosureMetres);
  EXPECT_GT(around.distance, through.distance)
      << "around " << around.distance << " m, through " << through.distance << " m";

  // The route's segments take their flow from their tiles: the stretch's ones come back closed.
  VX_SetTrafficRouting(2);
  std::shared_ptr<CRoute> route;
  ASSERT_TRUE(eventually([&] {
    return VXEngineState::instance().routeManager->tryReadCurrentRoute(route) && route != nullptr;
  }));
  std::vector<SegmentTrafficQuery> queries;
  {
    std::shared_lock read(route->lock);
    for (const RouteElement& element : route->elements) {
      SegmentTrafficQuery query;
      query.tileId = element.tileId & kRoutingTileIdMask;
      query.segmentIndex = (element.segDir & 0x1FFF) >> 1;
      query.direction = static_cast<uint8_t>(element.segDir & 1);
      queries.push_back(query);
    }
  }
  manager().annotateRouteItems(queries);
  std::set<int32_t> closedSegments;
  for (const Json::Value& segment : stretch["segments"]) {
    closedSegments.insert(segment.asInt());
  }
  int closedOnRoute = 0;
  for (const SegmentTrafficQuery& query : queries) {
    if (query.tileId == stretch["tile"].asInt() && closedSegments.count(query.segmentIndex) != 0) {
      ++closedOnRoute;
      EXPECT_TRUE(query.found && !query.buckets.empty() &&
                  query.buckets.back() == kTrafficBucketClosed)
          << query.segmentIndex;
    }
  }
  EXPECT_GT(closedOnRoute, 0);
}

}  // namespace
