// Incident tile downloads from the traffic stand-in serving the Monaco traffic tree that
// mapc writes: every tile's incidents as the manifest lists them, with their routing
// entries, and the answers that change nothing.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <json/json.h>

#include "shared/vxcc/base/http/HttpManager.h"
#include "shared/vxcc/base/http/ServerSettings.h"
#include "shared/vxcc/data/access/MapAccess.h"
#include "shared/vxcc/traffic/TrafficManager.h"
#include "shared/vxcc/traffic/TrafficTileStatus.h"
#include "tests/shared/vxcc/data/MonacoMapCopy.h"
#include "tests/shared/vxcc/traffic/TrafficManagerProbe.h"
#include "tools/traffic_service/TrafficService.h"

namespace {

constexpr int32_t kAnswerStamp = 1700000000;

// Reads the manifest that sits beside the served tree. A parse failure only records a non-fatal
// failure and returns whatever root holds, so the emptiness check in the first test catches it.
Json::Value manifest() {
  std::ifstream in(std::string(YPK_MONACO_TRAFFIC) + "/traffic-manifest.json");
  Json::Value root;
  Json::CharReaderBuilder reader;
  std::string errors;
  EXPECT_TRUE(Json::parseFromStream(reader, in, &root, &errors)) << errors;
  return root;
}

class IncidentTileDownloadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!monaco.available()) {
      GTEST_SKIP() << "the compiled Monaco map is missing";
    }
    service =
        std::make_unique<standin::TrafficService>(std::string(YPK_MONACO_TRAFFIC) + "/service");
    service->start();
    MapAccess::createInstance(monaco.parameters, 0);
    ServerSettings::setTrafficHost("127.0.0.1:" + std::to_string(service->port()));
    tessara::HTTP::HttpManager::getInstance().setOnline(true);
    manager = std::make_unique<TrafficManager>();
    TrafficManagerProbe(*manager).enable(false, true);
  }

  int32_t download(int32_t tile, int32_t stamp = 0) {
    TrafficTileEntry request = trafficEntry(kTrafficIncidents, tile);
    request.timestamp = stamp;
    return manager->downloadIncidentTile(request);
  }

  MonacoMapCopy monaco;
  std::unique_ptr<standin::TrafficService> service;
  std::unique_ptr<TrafficManager> manager;
};

// Downloads tiles 1 to 5 in order, one request each, so the recorded requests number exactly five
// and the first one names tile 1.
TEST_F(IncidentTileDownloadTest, EveryTileGivesTheManifestsIncidentsAndTheirRoutingEntries) {
  const Json::Value written = manifest();
  for (int32_t tile = 1; tile <= 5; ++tile) {
    ASSERT_EQ(download(tile), kTrafficTileDone) << tile;
  }
  const std::vector<standin::RecordedRequest> requests = service->requests();
  ASSERT_EQ(requests.size(), 5u);
  EXPECT_EQ(requests[0].path, "/Traffic/2.0/VxIncidents/20150413/1/0/0/");

  // Guards against a vacuous pass when the manifest holds no incidents.
  ASSERT_FALSE(written["incidents"].empty());
  for (const Json::Value& expected : written["incidents"]) {
    const int32_t id = expected["id"].asInt();
    Incident incident;
    ASSERT_TRUE(manager->getIncidentById(id, incident)) << id;
    EXPECT_EQ(incident.tileId, expected["tile"].asInt()) << id;
    EXPECT_EQ(incident.type, expected["type"].asInt()) << id;
    EXPECT_EQ(incident.closed, expected["closed"].asBool()) << id;
    EXPECT_EQ(incident.severity, expected["severity"].asInt()) << id;
    EXPECT_EQ(incident.x, expected["x"].asInt()) << id;
    EXPECT_EQ(incident.y, expected["y"].asInt()) << id;
    EXPECT_NEAR(incident.longitude, expected["longitude"].asFloat(), 1e-4) << id;
    EXPECT_NEAR(incident.latitude, expected["latitude"].asFloat(), 1e-4) << id;
    EXPECT_FLOAT_EQ(incident.delayMins, expected["delayMins"].asFloat()) << id;
    EXPECT_FLOAT_EQ(incident.delayKms, expected["delayKms"].asFloat()) << id;
    EXPECT_EQ(incident.roadName, expected["roadName"].asString()) << id;
    EXPECT_EQ(incident.description, expected["description"].asString()) << id;
    ASSERT_EQ(incident.segments.size(), expected["segments"].size()) << id;

    // Every segment lists the incident, closed or delayed by minutes over metres.
    const double base = incident.closed ? -1.0
                                        : incident.delayMins * 60.0 * 36.111121141978096 /
                                              (incident.delayKms * 1000.0);
    // Each manifest segment is [tile, index, direction, pieces]. It is packed into the routing
    // segment id: tile 5, index 3, direction 1 gives 5 << 13 | 3 << 1 | 1 = 40967.
    for (const Json::Value& segment : expected["segments"]) {
      const int32_t segmentId =
          segment[0].asInt() << 13 | segment[1].asInt() << 1 | segment[2].asInt();
      std::vector<CustomRoutingItem> items;
      ASSERT_TRUE(manager->getIncidentsOnSegment(segmentId, items)) << id;
      // Other incidents may share the segment, so this searches by id instead of taking the first
      // item.
      const auto on = std::find_if(items.begin(), items.end(),
                                   [&](const auto& item) { return item.incidentId == id; });
      ASSERT_NE(on, items.end()) << id;
      // Only whole segments are compared with the base factor. For example, 10 minutes over 2 km
      // gives 10 · 60 · 36.1111 / 2000 ≈ 10.8333. Segments with pieces carry a scaled factor.
      if (segment[3].empty()) {
        EXPECT_NEAR(on->delayFactor, base, 1e-4) << id;
      }
    }
  }
}

// Downloads tile 2 first so there is a stored table to compare with after the unchanged, unknown
// and failed answers.
TEST_F(IncidentTileDownloadTest, UnchangedUnknownAndFailedAnswersKeepTheStores) {
  ASSERT_EQ(download(2), kTrafficTileDone);
  const std::shared_ptr<IncidentTable> before = manager->getIncidentTile(2);
  ASSERT_NE(before, nullptr);

  // The stand-in answers "NO_UPDATE" to the time stamp of the data held.
  EXPECT_EQ(download(2, kAnswerStamp), kTrafficTileUnchanged);
  EXPECT_EQ(download(999), kTrafficTileInvalidTile);
  // A server error status and then a body that is not a container must each end as failed.
  service->fail("VxIncidents/*/2/0/*/", 500, 1);
  EXPECT_EQ(download(2), kTrafficTileFailed);
  service->respondRaw("VxIncidents/*/2/0/*/", "not a container", 1);
  EXPECT_EQ(download(2), kTrafficTileFailed);

  // No refused answer may create a table, and tile 2 keeps as many incidents as before.
  EXPECT_EQ(manager->getIncidentTile(999), nullptr);
  const std::shared_ptr<IncidentTable> after = manager->getIncidentTile(2);
  ASSERT_NE(after, nullptr);
  EXPECT_EQ(after->size(), before->size());
}

}  // namespace
