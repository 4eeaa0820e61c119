// A road tile whose name bucket is not on disk: the build waits for it, the map data
// stand-in is asked for it once, however often the tile is built meanwhile, and the build
// after the bucket arrived completes the tile.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "shared/vxcc/base/http/HttpManager.h"
#include "shared/vxcc/data/access/MapAccess.h"
#include "shared/vxcc/data/formats/RoadTile.h"
#include "shared/vxcc/data/versions/MapVersionRegistry.h"
#include "shared/vxcc/items/tiles/RoadRenderTile.h"
#include "shared/vxcc/items/tiles/TileRenderBuilder.h"
#include "shared/vxcc/style/StyleCollection.h"
#include "shared/vxcc/view/VXViewState.h"
#include "tests/shared/vxcc/base/ScratchFolder.h"
#include "tests/shared/vxcc/data/MonacoMapCopy.h"
#include "tests/support/Eventually.h"
#include "tools/mapdata_service/MapDataService.h"

namespace {

using namespace std::chrono_literals;

constexpr uint8_t kAllComponents = 255;

TEST(RoadTextDownloadTest, AMissingNameBucketIsAskedForOnceAndTheTileWaitsForIt) {
  MonacoMapCopy monaco;
  ASSERT_TRUE(monaco.available()) << "compiled Monaco data missing";
  standin::MapDataService service;
  standin::Options options;
  options.waitLimit = 60s;
  service.start(options);
  tessara::HTTP::HttpManager::getInstance().setOnline(true);
  MapVersionRegistry registry;
  VXInitParameters parameters = monaco.parameters;
  parameters.mapServerUrl = service.mapServerUrl();
  MapAccess access(parameters, 64 * 1024 * 1024, registry);
  StyleCollection style;
  const std::string folder = std::string(YPK_SOURCE_STYLES) + "DayStyle/";
  style.prepareLoad(0, folder, folder + "daystyle.json", 1, 2);
  ASSERT_TRUE(style.load());
  StyleCollectionSlot slot{&style};
  TileRenderBuilder builder(&slot, &access);
  VXViewState view;
  view.zoom = 15.0f;
  view.density = 1.0f;

  // The name bucket of the first run of a named code drawn at 15, chosen without reading a
  // text: the map access keeps the buckets it has read.
  std::shared_ptr<RoadTile> roadTile;
  uint32_t bucket = 0;
  const RoadAttributeTable attributes = access.getAttributes(0);
  const auto content = style.snapshot();
  for (const auto& entry : std::filesystem::directory_iterator(monaco.cacheFolder())) {
    if (entry.path().extension() != ".rng" || roadTile != nullptr) {
      continue;
    }
    const auto id = static_cast<uint32_t>(std::strtoul(entry.path().stem().c_str(), nullptr, 10));
    auto tile = access.getRoadTile(0, id, kAllComponents, RoadTileDecodeOptions::kElementBoxes);
    ASSERT_NE(tile, nullptr);
    for (const AttributeRun& run : tile->attributeRuns) {
      const auto record = content->find(false, run.type, 15);
      const auto& drawn = content->roadCodes[15];
      if (roadTile != nullptr || record == nullptr || !record->text.title.enabled ||
          std::find(drawn.begin(), drawn.end(), run.type) == drawn.end()) {
        continue;
      }
      const RoadSegment& segment = tile->segments[tile->elements[run.firstElement].firstSegment];
      if (attributes.contains(segment.attributeIndex) && (segment.valueA & 0xFFFFF) != 0) {
        bucket = segment.valueA >> 20;
        roadTile = tile;
      }
    }
  }
  ASSERT_NE(roadTile, nullptr);
  const std::string bucketFile = std::to_string(bucket) + ".tstext";
  const std::string name = std::to_string(MonacoMapCopy::kVersion) + "/cache/" + bucketFile;
  // The bucket moves from the scratch copy to the stand-in, which holds it until the tile
  // has asked twice.
  service.putFile("v1/" + name, readWholeFile(monaco.cacheFolder() + bucketFile));
  ASSERT_TRUE(std::filesystem::remove(monaco.cacheFolder() + bucketFile));
  service.script("v1/*/cache/" + bucketFile, standin::MapDataScript().stallBefore(500ms));

  RoadRenderTile tile;
  EXPECT_FALSE(tile.build(0, roadTile, builder, view));
  EXPECT_EQ(tile.styleZoom, -1);
  EXPECT_FALSE(tile.build(0, roadTile, builder, view));
  DownloadRequest pending;
  int httpPriority = 0;
  ASSERT_TRUE(access.tileDownloader().pendingState(name, pending, httpPriority));
  EXPECT_EQ(pending.components, kAllComponents);
  EXPECT_TRUE(service.waitForHits("v1/" + name, 1, 30s, "GET"));
  EXPECT_TRUE(eventually([&] { return !access.tileDownloader().isPending(name, kAllComponents); }));
  EXPECT_EQ(service.hits("v1/" + name, "GET"), 1u);
  EXPECT_TRUE(std::filesystem::is_regular_file(monaco.cacheFolder() + bucketFile));

  // Served: the next pass completes the tile.
  EXPECT_TRUE(tile.build(0, roadTile, builder, view));
  EXPECT_EQ(tile.styleZoom, 15);
  tessara::HTTP::HttpManager::getInstance().setOnline(false);
}

}  // namespace
