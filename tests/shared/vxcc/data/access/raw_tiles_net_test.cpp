// The fetch mode of the raw tile functions against the map data stand-in: a tile already
// queued is not asked for again, and its path is named all the same.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

#include "shared/vxcc/base/http/HttpManager.h"
#include "shared/vxcc/data/access/MapAccess.h"
#include "shared/vxcc/data/versions/MapVersionRegistry.h"
#include "tests/shared/vxcc/data/MonacoMapCopy.h"
#include "tests/support/Eventually.h"
#include "tools/mapdata_service/MapDataService.h"

namespace {

using namespace std::chrono_literals;

TEST(RawTilesNetTest, FetchingAQueuedShapeTileAsksOnceAndNamesItsPath) {
  MonacoMapCopy monaco;
  ASSERT_TRUE(monaco.available()) << "compiled Monaco data missing";
  standin::MapDataService service;
  standin::Options options;
  options.waitLimit = 60s;
  service.script("v1/*/cache/*.sng", standin::MapDataScript::failure(404).held());
  service.start(options);
  tessara::HTTP::HttpManager::getInstance().setOnline(true);

  MapVersionRegistry registry;
  MapAccess access(monaco.parameters, 0, registry);
  access.setServerBase(service.mapServerUrl() + "v1/");
  const std::string path = monaco.cacheFolder() + "999999.sng";
  for (int call = 0; call < 2; ++call) {
    std::string named;
    access.getRawTile(999999, 4, 1, named, 0, nullptr, 255);
    EXPECT_EQ(named, path) << call;
  }
  EXPECT_TRUE(service.waitForHeld(1, 30s));
  service.releaseHeld();
  const std::string name = "20150413/cache/999999.sng";
  EXPECT_TRUE(eventually([&] { return !access.tileDownloader().isPending(name, 255); }));
  EXPECT_EQ(service.hits("v1/20150413/cache/999999.sng", "GET"), 1u);
  tessara::HTTP::HttpManager::getInstance().setOnline(false);
}

}  // namespace
