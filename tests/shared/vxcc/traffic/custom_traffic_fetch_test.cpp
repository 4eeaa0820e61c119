// The custom traffic file fetched from the traffic stand-in over the scratch Monaco copy: no
// host, no request; a fetched file replaces the custom stores whole, and a failed fetch keeps
// the file before it.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "shared/vxcc/base/http/HttpManager.h"
#include "shared/vxcc/base/http/ServerSettings.h"
#include "shared/vxcc/data/access/MapAccess.h"
#include "shared/vxcc/traffic/TrafficManager.h"
#include "shared/vxcc/traffic/TrafficTileStatus.h"
#include "tests/shared/vxcc/data/MonacoMapCopy.h"
#include "tools/traffic_service/TrafficService.h"

namespace {

// One flow line and a closure on two segments at the harbour.
constexpr const char* kCustomFile =
    "Tile 12 segment 7 dir 1 closed 0 speed 50 splitpoints 0\n"
    "inc. id: 17 gpsPos: 7.4236 43.7347 roadName: Quay description: Closed type: 2 closed: 1 "
    "severity: 3 delayMins: 6 delayKms: 1 noOfSegs: 2\n"
    "t 12 s 7 d 1\n"
    "t 12 s 8 d 0\n";

class CustomTrafficFetchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!monaco.available()) {
      GTEST_SKIP() << "the compiled Monaco map is missing";
    }
    const std::filesystem::path root(tree.path());
    std::filesystem::create_directories(root / "a");
    std::ofstream(root / "a" / "timestamp") << "1700000000\n";
    std::ofstream(root / ("modtraffic-" + std::to_string(MonacoMapCopy::kVersion) + ".txt"))
        << kCustomFile;
    service = std::make_unique<standin::TrafficService>(tree.path());
    service->start();
    MapAccess::createInstance(monaco.parameters, 0);
    tessara::HTTP::HttpManager::getInstance().setOnline(true);
    manager = std::make_unique<TrafficManager>();
  }

  void setHost() {
    ServerSettings::setCustomTrafficHost("127.0.0.1:" + std::to_string(service->port()));
  }

  // The dump's text after its header line and the empty line.
  std::string dumpBody() {
    const std::string path = tree / "dump.txt";
    manager->dumpTraffic(path);
    const std::string text = readWholeFile(path);
    return text.substr(text.find("\n\n") + 2);
  }

  MonacoMapCopy monaco;
  ScratchFolder tree;
  std::unique_ptr<standin::TrafficService> service;
  std::unique_ptr<TrafficManager> manager;
};

TEST_F(CustomTrafficFetchTest, WithoutAHostNothingIsAsked) {
  std::vector<uint32_t> changed;
  EXPECT_EQ(manager->fetchCustomTraffic(changed), kTrafficTileNotDone);
  EXPECT_TRUE(changed.empty());
  EXPECT_TRUE(service->requests().empty());
}

TEST_F(CustomTrafficFetchTest, AFetchedFileReplacesTheCustomStoresAndAFailureKeepsThem) {
  setHost();
  std::vector<uint32_t> changed;
  ASSERT_EQ(manager->fetchCustomTraffic(changed), kTrafficTileDone);
  EXPECT_EQ(changed, std::vector<uint32_t>{12});
  const std::vector<standin::RecordedRequest> requests = service->requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].path, "/modtraffic-20150413.txt");

  const std::string fetched = dumpBody();
  EXPECT_EQ(fetched.substr(0, fetched.find("Incidents Dump")),
            "Flow Tile 12\nNr of segs 1\n7 1 50 0\n0\n");
  // The closure is filed under the road tile at its position and closes both segments.
  EXPECT_NE(fetched.find("inc id: 17, "), std::string::npos) << fetched;
  EXPECT_NE(fetched.find("Incident Routing Tile 12 2\n7 1 -1.000000 17\n8 0 -1.000000 17\n"),
            std::string::npos)
      << fetched;

  service->fail("modtraffic-*", 500);
  changed.clear();
  EXPECT_EQ(manager->fetchCustomTraffic(changed), kTrafficTileFailed);
  EXPECT_TRUE(changed.empty());
  EXPECT_EQ(dumpBody(), fetched);

  service->reset();
  service->respondRaw("modtraffic-*", "\n");
  EXPECT_EQ(manager->fetchCustomTraffic(changed), kTrafficTileDone);
  EXPECT_EQ(dumpBody(), "Incidents Dump\nIncidents Routing Dump\n");
}

}  // namespace
