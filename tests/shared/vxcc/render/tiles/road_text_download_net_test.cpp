// A road tile whose name bucket is not on disk: the build waits for it, asks the map data
// stand-in for it once, and completes once it is served.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "shared/vxcc/base/http/HttpManager.h"
#include "shared/vxcc/data/MapAccess.h"
#include "shared/vxcc/data/MapVersionRegistry.h"
#include "shared/vxcc/data/RoadTile.h"
#include "shared/vxcc/render/tiles/RoadRenderTile.h"
#include "shared/vxcc/render/tiles/TileRenderBuilder.h"
#include "shared/vxcc/style/StyleCollection.h"
#include "shared/vxcc/view/VXViewState.h"
#include "tests/shared/vxcc/data/MonacoMapCopy.h"
#include "tools/mapdata_service/MapDataService.h"

namespace {

using namespace std::chrono_literals;

// The component mask passed both to getRoadTile and to isPending.
constexpr uint8_t kAllComponents = 255;

// Polls the condition every 2 ms for up to 30 s. It checks before sleeping, so a condition that
// already holds returns true at once; one still false at the deadline gives false.
bool eventually(const std::function<bool()>& condition) {
  const auto deadline = std::chrono::steady_clock::now() + 30s;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) {
      return false;
    }
    std::this_thread::sleep_for(2ms);
  }
  return true;
}

TEST(RoadTextDownloadTest, AMissingNameBucketIsAskedForOnceAndTheTileCompletesLater) {
  MonacoMapCopy monaco;
  ASSERT_TRUE(monaco.available()) << "compiled Monaco data missing";
  MapVersionRegistry registry;
  // The bucket is chosen through a first access; the second starts with nothing in memory.
  auto probing = std::make_unique<MapAccess>(monaco.parameters, 0, registry);
  MapAccess& access = *probing;
  StyleCollection style;
  const std::string folder = std::string(YPK_SOURCE_STYLES) + "DayStyle/";
  style.prepareLoad(0, folder, folder + "daystyle.json", 1, 2);
  ASSERT_TRUE(style.load());
  StyleCollectionSlot slot{&style};
  auto probeBuilder = std::make_unique<TileRenderBuilder>(&slot, &access);
  VXViewState view;
  view.zoom = 15.0f;
  view.density = 1.0f;

  // The first tile with a named road of a code drawn at 15, and that name's bucket.
  std::shared_ptr<RoadTile> roadTile;
  uint32_t bucket = 0;
  // Scans the cache folder's .rng files and skips the rest once a tile has been found.
  for (const auto& entry : std::filesystem::directory_iterator(monaco.cacheFolder())) {
    if (entry.path().extension() != ".rng" || roadTile != nullptr) {
      continue;
    }
    // The file stem is read as a decimal tile id.
    const auto id = static_cast<uint32_t>(std::strtoul(entry.path().stem().c_str(), nullptr, 10));
    auto tile = access.getRoadTile(0, id, kAllComponents, RoadTileDecodeOptions::kElementBoxes);
    ASSERT_NE(tile, nullptr);
    RoadRenderTile probe;
    // Building succeeds here because every name bucket is still on disk.
    ASSERT_TRUE(probe.build(0, tile, *probeBuilder, view));
    // Only codes whose first name entry is enabled are considered.
    for (const auto& [code, names] : probe.curvedTextLists) {
      if (names.empty() || !names.front()->enabled) {
        continue;
      }
      const RoadAttributeTable attributes = access.getAttributes(0);
      for (const RoadSegment& segment : tile->segments) {
        if (attributes.contains(segment.attributeIndex) &&
            static_cast<uint16_t>(attributes.type(segment.attributeIndex)) == code &&
            (segment.valueA & 0xFFFFF) != 0) {
          bucket = segment.valueA >> 20;
          roadTile = tile;
          break;
        }
      }
      if (roadTile != nullptr) {
        break;
      }
    }
  }
  ASSERT_NE(roadTile, nullptr);
  const std::string bucketFile = std::to_string(bucket) + ".tstext";
  // remove returns true only if the file existed, so this also checks that the bucket was on disk.
  ASSERT_TRUE(std::filesystem::remove(monaco.cacheFolder() + bucketFile));

  // The id is kept so the tile can be loaded again once every object from the probe is gone.
  const uint32_t roadTileId = static_cast<uint32_t>(roadTile->tileId);
  roadTile.reset();
  probeBuilder.reset();
  probing.reset();
  MapAccess fresh(monaco.parameters, 0, registry);
  TileRenderBuilder builder(&slot, &fresh);
  roadTile = fresh.getRoadTile(0, roadTileId, kAllComponents, RoadTileDecodeOptions::kElementBoxes);
  ASSERT_NE(roadTile, nullptr);

  standin::MapDataService service;
  standin::Options options;
  options.waitLimit = 60s;
  // Requests for the bucket path are held by the local map data service until releaseHeld is
  // called.
  service.script("v1/*/cache/" + bucketFile, standin::MapDataScript{}.held());
  service.start(options);
  tessara::HTTP::HttpManager::getInstance().setOnline(true);
  fresh.setServerBase(service.mapServerUrl() + "v1/");

  RoadRenderTile tile;
  // Without the bucket the build fails and leaves styleZoom at -1. A second attempt while the
  // download is pending must not ask again, and the single hit checked below confirms that.
  EXPECT_FALSE(tile.build(0, roadTile, builder, view));
  EXPECT_EQ(tile.styleZoom, -1);
  EXPECT_FALSE(tile.build(0, roadTile, builder, view));
  const std::string name = std::to_string(MonacoMapCopy::kVersion) + "/cache/" + bucketFile;
  EXPECT_TRUE(fresh.tileDownloader().isPending(name, kAllComponents));
  // Waits until one request is being held before letting it through.
  EXPECT_TRUE(service.waitForHeld(1, 30s));
  service.releaseHeld();
  EXPECT_TRUE(eventually([&] { return !fresh.tileDownloader().isPending(name, kAllComponents); }));
  EXPECT_EQ(service.hits("v1/" + name, "GET"), 1u);
  // Once the bucket is served, the build completes at the view's zoom of 15.
  EXPECT_TRUE(tile.build(0, roadTile, builder, view));
  EXPECT_EQ(tile.styleZoom, 15);
  // Online mode is switched back off after the test.
  tessara::HTTP::HttpManager::getInstance().setOnline(false);
}

}  // namespace
