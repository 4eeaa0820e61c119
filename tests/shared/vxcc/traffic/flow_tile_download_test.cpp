// Flow tile downloads from the traffic stand-in over the scratch Monaco copy: the request's
// address and headers, the answer published as the tile's flow, and the answers that change
// nothing.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "shared/vxcc/base/http/HttpManager.h"
#include "shared/vxcc/base/http/ServerSettings.h"
#include "shared/vxcc/data/access/MapAccess.h"
#include "shared/vxcc/traffic/TrafficManager.h"
#include "shared/vxcc/traffic/TrafficTilePath.h"
#include "shared/vxcc/traffic/TrafficTileStatus.h"
#include "tests/shared/vxcc/data/MonacoMapCopy.h"
#include "tests/shared/vxcc/traffic/FlowAnswerBytes.h"
#include "tests/shared/vxcc/traffic/TrafficManagerProbe.h"
#include "tools/traffic_service/TrafficService.h"

namespace {

// Tile requested; the served answer's records name tile 5, so the published flow tile differs from
// the requested one.
constexpr int32_t kTile = 1234;
// Timestamp inside the served answer; sending it back in a request means the tile has not changed.
constexpr int32_t kAnswerStamp = 1700;
// Two records of tile 5: segment 1 forwards at 42 km/h, segment 2 backwards closed.
const std::vector<uint8_t> kTwoRecords = {0x02, 0x00, 0x00, 0x00, 0x01, 0x05, 0x02,
                                          0x0A, 0x04, 0x00, 0x03, 0x06, 0x01};

// The path is version/tile/level/timestamp, and minor flow, major flow and incidents map to levels
// 3, 1 and 0. A version of 0 fails and leaves the output string as it was.
TEST(TrafficTilePathTest, VersionTileLevelAndTimeStamp) {
  struct Case {
    int32_t fc;
    int32_t timestamp;
    uint32_t version;
    const char* path;
  };
  const Case cases[] = {
      {kTrafficFlowMinor, 0, 20, "20/1234/3/0/"},
      {kTrafficFlowMajor, 1700, 20150413, "20150413/1234/1/1700/"},
      {kTrafficIncidents, -5, 7, "7/1234/0/-5/"},
  };
  for (const Case& c : cases) {
    TrafficTileEntry request = trafficEntry(c.fc, kTile);
    request.timestamp = c.timestamp;
    std::string path;
    EXPECT_TRUE(trafficTilePath(request, c.version, path)) << c.path;
    EXPECT_EQ(path, c.path);
  }
  std::string untouched = "kept";
  EXPECT_FALSE(trafficTilePath(trafficEntry(kTrafficFlowMinor, kTile), 0, untouched));
  EXPECT_EQ(untouched, "kept");
}

// The stand-in serves a tree of one situation in which tile 1234 has a level 3 answer.
class FlowTileDownloadTest : public ::testing::Test {
 protected:
  // Lays out one situation folder with a timestamp, an empty incident file and a level 3 flow
  // answer for tile 1234, then starts the service. The traffic host can be set only after start(),
  // since it uses the service's port; the manager is made last and enabled through the probe.
  void SetUp() override {
    if (!monaco.available()) {
      GTEST_SKIP() << "the compiled Monaco map is missing";
    }
    const std::filesystem::path situation = std::filesystem::path(tree.path()) / "a";
    const std::string version = std::to_string(MonacoMapCopy::kVersion);
    std::filesystem::create_directories(situation / "VxTraffic" / version / "1234");
    std::filesystem::create_directories(situation / "VxIncidents" / version);
    write(situation / "timestamp", "1700000000\n");
    write(situation / "VxIncidents" / version / "1234", "");
    write(situation / "VxTraffic" / version / "1234" / "3",
          flow_answer_bytes::asText(flow_answer_bytes::answer(kAnswerStamp, kTwoRecords)));
    service = std::make_unique<standin::TrafficService>(tree.path());
    service->start();

    MapAccess::createInstance(monaco.parameters, 0);
    ServerSettings::setTrafficHost("127.0.0.1:" + std::to_string(service->port()));
    ServerSettings::setRequestParameters({{"app", "guide"}});
    tessara::HTTP::HttpManager::getInstance().setOnline(true);
    manager = std::make_unique<TrafficManager>();
    TrafficManagerProbe(*manager).enable(true, false);
  }

  // Binary mode writes the answer bytes unchanged.
  static void write(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
  }

  // Requests minor flow for tile 1234 with the given timestamp and returns the manager's status.
  int32_t download(int32_t requestStamp, std::vector<uint32_t>& changed, int32_t& timestamp) {
    TrafficTileEntry request = trafficEntry(kTrafficFlowMinor, kTile);
    request.timestamp = requestStamp;
    return manager->downloadFlowTile(request, changed, timestamp);
  }

  // Members are destroyed in reverse order, so the manager and the service go before the folder
  // tree and map copy they use.
  MonacoMapCopy monaco;
  ScratchFolder tree;
  std::unique_ptr<standin::TrafficService> service;
  std::unique_ptr<TrafficManager> manager;
};

TEST_F(FlowTileDownloadTest, OneRequestPublishesTheAnswerAsTheTilesFlow) {
  std::string url;
  ASSERT_TRUE(manager->buildTileUrl(trafficEntry(kTrafficFlowMinor, kTile), url));
  // The URL joins the service's flow base, the tile path and the request parameters as a query.
  EXPECT_EQ(url, service->flowServiceUrl() + "20150413/1234/3/0/?app=guide");

  // Changed starts with a stray 99 that the download must replace, not extend.
  std::vector<uint32_t> changed = {99};
  int32_t timestamp = 0;
  ASSERT_EQ(download(0, changed, timestamp), kTrafficTileDone);
  // The answer's tile 5 is reported, not the requested tile 1234.
  EXPECT_EQ(changed, std::vector<uint32_t>{5});
  EXPECT_EQ(timestamp, kAnswerStamp);
  const std::shared_ptr<const TileTrafficInfo> tile = manager->getFlowTileForRouting(5);
  ASSERT_NE(tile, nullptr);
  SegmentSpeeds flow;
  tile->exportSegmentSpeeds(flow);
  EXPECT_EQ(flow[2].speed, 42);
  EXPECT_EQ(flow[5].speed, 1);

  // Exactly one request reached the service, and it accepted gzip and deflate.
  const std::vector<standin::RecordedRequest> requests = service->requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].path, "/Traffic/2.0/VxTraffic/20150413/1234/3/0/");
  EXPECT_EQ(requests[0].query, "app=guide");
  EXPECT_EQ(requests[0].header("Accept-Encoding"), "gzip, deflate");

  // The answer's time stamp is the one sent: nothing changed, nothing published.
  changed = {99};
  ASSERT_EQ(download(kAnswerStamp, changed, timestamp), kTrafficTileDone);
  EXPECT_TRUE(changed.empty());
  // The same object as before, so no new tile was published.
  EXPECT_EQ(manager->getFlowTileForRouting(5), tile);
}

// A published tile is set up first; every later answer must keep that exact object and leave the
// output timestamp at 3.
TEST_F(FlowTileDownloadTest, StatusAnswersAndFailuresLeaveTheFlowAsItWas) {
  std::vector<uint32_t> changed;
  int32_t timestamp = 0;
  ASSERT_EQ(download(0, changed, timestamp), kTrafficTileDone);
  const std::shared_ptr<const TileTrafficInfo> tile = manager->getFlowTileForRouting(5);

  // Matches any flow path under VxTraffic, whatever its version, tile, level or timestamp.
  const std::string glob = "VxTraffic/*/*/*/*/";
  struct Case {
    const char* name;
    std::function<void()> answer;
    int32_t status;
  };
  const Case cases[] = {
      {"the service's unchanged", [&] { service->respondStatus(glob, "NO_UPDATE", 1); },
       kTrafficTileUnchanged},
      {"an unknown tile", [&] { service->respondStatus(glob, "INVALID_TILE", 1); },
       kTrafficTileInvalidTile},
      {"another version", [&] { service->respondStatus(glob, "INVALID_VERSION", 1); },
       kTrafficTileInvalidVersion},
      {"an undefined error", [&] { service->respondStatus(glob, "UNDEFINED_ERROR", 1); },
       kTrafficTileFailed},
      {"an empty body", [&] { service->respondRaw(glob, "", 1); }, kTrafficTileFailed},
      {"bytes that do not decode", [&] { service->respondRaw(glob, "\x5d garbage", 1); },
       kTrafficTileFailed},
      // Last: every later request fails as well, retries included.
      {"HTTP 500", [&] { service->fail(glob, 500); }, kTrafficTileFailed},
  };
  for (const Case& c : cases) {
    c.answer();
    changed = {99};
    timestamp = 3;
    // Sending a stamp just before the answer's means a decodable answer would count as new, so
    // only the status decides the result.
    EXPECT_EQ(download(kAnswerStamp - 1, changed, timestamp), c.status) << c.name;
    EXPECT_EQ(timestamp, 3) << c.name;
    EXPECT_EQ(manager->getFlowTileForRouting(5), tile) << c.name;
  }

  // Offline, nothing is asked.
  const std::size_t asked = service->requests().size();
  // Offline, the download reports not done and sends no request.
  tessara::HTTP::HttpManager::getInstance().setOnline(false);
  EXPECT_EQ(download(0, changed, timestamp), kTrafficTileNotDone);
  EXPECT_EQ(service->requests().size(), asked);
}

}  // namespace
