// An outside provider's records through the manager over the scratch Monaco copy: in the
// outside-provider state the consumer loads the tile's dictionary file, converts the records
// and merges them into the flow tiles.

#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <memory>
#include <string>
#include <vector>

#include "shared/vxcc/base/files/FileUtils.h"
#include "shared/vxcc/base/http/HttpManager.h"
#include "shared/vxcc/data/access/MapAccess.h"
#include "shared/vxcc/traffic/TrafficManager.h"
#include "tests/shared/vxcc/data/MonacoMapCopy.h"
#include "tests/shared/vxcc/traffic/DictionaryBytes.h"
#include "tests/support/Eventually.h"
#include "tools/mapdata_service/MapDataService.h"

namespace {

// No code of the compiled map's dictionary is negative.
constexpr int32_t kCode = -4242;

// Trims of 30 m, then segments 3 and 4 of the tile, 100 m and 200 m, both forwards.
DictionaryBytes chainOf(int32_t tile) {
  return DictionaryBytes().code(kCode, 30, 0, 2).element(tile, 3, 1, 100).element(tile, 4, 1, 200);
}

VXInrixTrafficInfo providerRecord() {
  VXInrixTrafficInfo info;
  info.code = kCode;
  info.speed = 45;
  info.referenceSpeed = 100;
  info.unusedMinusOne = -1;
  info.unusedMaximum = INT_MAX;
  return info;
}

// The example's flow: the first 30 m of segment 3 lie before the code, no data there, then
// bucket 3 for 45 against 100, and 45 mph stored as 72 km/h.
void expectConvertedFlow(const TileTrafficInfo& flow) {
  SegmentSpeeds speeds;
  flow.exportSegmentSpeeds(speeds);
  ASSERT_EQ(speeds.count(7), 1u);
  ASSERT_EQ(speeds[7].splits.size(), 1u);
  EXPECT_NEAR(speeds[7].splits[0], 0.3, 1.0 / 255);
  EXPECT_EQ(speeds[7].buckets, (std::vector<uint8_t>{255, 3}));
  EXPECT_EQ(speeds[7].speed, 72);
  ASSERT_EQ(speeds.count(9), 1u);
  EXPECT_EQ(speeds[9].buckets, std::vector<uint8_t>{3});
  EXPECT_EQ(speeds[9].speed, 72);
}

std::vector<uint32_t> monacoRoadTiles(MapAccess& access) {
  std::vector<uint32_t> tiles;
  access.getRoadsTree(0).queryMode1(MonacoMapCopy::box(), 1, tiles);
  return tiles;
}

TEST(ProviderTrafficTest, RecordsBecomeFlowOnTheDictionaryChains) {
  MonacoMapCopy monaco;
  if (!monaco.available()) {
    GTEST_SKIP() << "the compiled Monaco map is missing";
  }
  MapAccess* access = MapAccess::createInstance(monaco.parameters, 0);
  const std::vector<uint32_t> tiles = monacoRoadTiles(*access);
  ASSERT_FALSE(tiles.empty());
  const auto tile = static_cast<int32_t>(tiles.front());
  const DictionaryBytes file = chainOf(tile);
  removeRecursive(monaco.versionFolder() + "trafficdictionary");
  ASSERT_TRUE(writeFile(
      monaco.versionFolder() + "trafficdictionary/csegExp" + std::to_string(tile) + "FC1.bin",
      file.bytes().data(), file.bytes().size()));

  TrafficTiming timing;
  timing.pauseScale = 0.001;
  TrafficManager manager(nullptr, timing);
  manager.setDisplayMode(4);
  ASSERT_EQ(manager.getServiceState(), 4);
  manager.setInrixTrafficInfo({providerRecord()}, MonacoMapCopy::box());

  std::shared_ptr<const TileTrafficInfo> flow;
  ASSERT_TRUE(eventually([&] {
    flow = manager.getFlowTileForRouting(static_cast<uint32_t>(tile));
    return flow != nullptr && flow->entryCount() == 2;
  }));
  expectConvertedFlow(*flow);
}

TEST(ProviderTrafficTest, AMissingDictionaryFileIsFetchedAndEndsTheWait) {
  MonacoMapCopy monaco;
  if (!monaco.available()) {
    GTEST_SKIP() << "the compiled Monaco map is missing";
  }
  MapAccess* access = MapAccess::createInstance(monaco.parameters, 0);
  const std::vector<uint32_t> tiles = monacoRoadTiles(*access);
  ASSERT_FALSE(tiles.empty());
  const auto tile = static_cast<int32_t>(tiles.front());

  // No dictionary on disk (the compiled map may come with one); every requested tile's files
  // are served, and only the first tile's level 1 file has the code.
  removeRecursive(monaco.versionFolder() + "trafficdictionary");
  standin::MapDataService service;
  const std::string folder =
      "v1/" + std::to_string(MonacoMapCopy::kVersion) + "/trafficdictionary/";
  const DictionaryBytes chain = chainOf(tile);
  const DictionaryBytes empty = DictionaryBytes().code(kCode + 1, 0, 0, 0);
  for (const uint32_t served : tiles) {
    for (const char* level : {"1", "3"}) {
      const bool withCode = served == tiles.front() && std::string(level) == "1";
      const std::vector<uint8_t>& bytes = withCode ? chain.bytes() : empty.bytes();
      service.putFile(folder + "csegExp" + std::to_string(served) + "FC" + level + ".bin",
                      std::string(bytes.begin(), bytes.end()));
    }
  }
  service.start();
  access->setServerBase(service.mapServerUrl() + "v1/");
  tessara::HTTP::HttpManager::getInstance().setOnline(true);

  // A wait bound of hours: only the stored file's announcement can end it in time.
  TrafficTiming timing;
  timing.pauseScale = 1000.0;
  const std::shared_ptr<TrafficManager> manager = TrafficManager::create(nullptr, timing);
  manager->setDisplayMode(4);
  manager->setInrixTrafficInfo({providerRecord()}, MonacoMapCopy::box());

  std::shared_ptr<const TileTrafficInfo> flow;
  ASSERT_TRUE(eventually([&] {
    flow = manager->getFlowTileForRouting(static_cast<uint32_t>(tile));
    return flow != nullptr && flow->entryCount() == 2;
  }));
  expectConvertedFlow(*flow);
  EXPECT_TRUE(isRegularFile(monaco.versionFolder() + "trafficdictionary/csegExp" +
                            std::to_string(tile) + "FC1.bin"));
  TrafficManager::stop();
}

}  // namespace
