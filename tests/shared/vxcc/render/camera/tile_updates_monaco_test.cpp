#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "shared/vxcc/data/access/MapAccess.h"
#include "shared/vxcc/data/access/TileIndexTree.h"
#include "shared/vxcc/data/formats/RoadTile.h"
#include "shared/vxcc/data/formats/ShapeTile.h"
#include "shared/vxcc/data/versions/MapVersionRegistry.h"
#include "shared/vxcc/render/MapRenderer.h"
#include "shared/vxcc/state/VXInitParameters.h"
#include "shared/vxcc/style/StyleCollection.h"
#include "shared/vxcc/view/VXViewState.h"
#include "tests/shared/vxcc/render/MonacoTileFixture.h"

// The renderer's tile pass over the compiled Monaco data: shape and place tiles built into
// their caches and marked, found current by the next pass, and the caches cut to a view;
// road tiles whose traffic changed asked for again and their flow lines rebuilt.
namespace {

uint32_t keyOf(uint32_t tileId, uint32_t component) { return tileId << 5 | component; }

class TileUpdatesMonacoTest : public MonacoTileFixture {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(MonacoTileFixture::SetUp());
    VXInitParameters parameters;
    parameters.roadCacheSize = parameters.shapeCacheSize = parameters.poiCacheSize = 64u << 20;
    renderer = MapRenderer::construct(parameters, access.get(), nullptr, &slot, &viewState,
                                      nullptr, nullptr);
    renderer->destroyVisibleTiles();
    for (const uint32_t id : monaco.tileIds(".sng")) {
      keys.push_back(keyOf(id, BuiltTileMarks::kShapeComponent));
    }
    for (const uint32_t id : monaco.tileIds(".spt")) {
      keys.push_back(keyOf(id, BuiltTileMarks::kPoiComponent));
    }
    ASSERT_FALSE(keys.empty());
  }
  void TearDown() override { MapRenderer::destroy(renderer); }

  VXViewState viewState;
  MapRenderer* renderer = nullptr;
  std::vector<uint32_t> keys;
};

TEST_F(TileUpdatesMonacoTest, BuiltTilesAreCachedMarkedAndCurrentAfterwards) {
  VXViewState view;
  view.zoom = 15.5f;
  view.density = 1.0f;
  renderer->setWorkingZoom(15.2f);
  EXPECT_EQ(renderer->onTileUpdated(keys, view, 0), 0);
  std::size_t shapes = 0;
  for (const uint32_t key : keys) {
    EXPECT_TRUE(renderer->onScreenMarks().isSet(key)) << key;
    EXPECT_EQ(renderer->tileNeedsUpdate(key, view, 0), 0) << key;
    shapes += BuiltTileMarks::component(key) == BuiltTileMarks::kShapeComponent;
  }
  EXPECT_EQ(renderer->renderTileCount(1), shapes);
  EXPECT_EQ(renderer->renderTileCount(2), keys.size() - shapes);
  auto shape = renderer->shapeTiles().get(keys.front() >> 2);
  ASSERT_NE(shape, nullptr);
  EXPECT_EQ(shape->styleZoom, 15);

  // Nothing stale: with keep-redrawing off the pass has nothing new to show.
  renderer->setKeepRedrawing(false);
  EXPECT_EQ(renderer->onTileUpdated(keys, view, 0), 1);
  // A new integer zoom restyles the places and rebuilds nothing within two zooms.
  view.zoom = 16.0f;
  renderer->setWorkingZoom(16.0f);
  EXPECT_EQ(renderer->onTileUpdated(keys, view, 0), 0);
}

TEST_F(TileUpdatesMonacoTest, RefreshKeepsOnlyTheTilesOfTheView) {
  VXViewState view;
  view.zoom = 15.0f;
  view.density = 1.0f;
  ASSERT_EQ(renderer->onTileUpdated(keys, view, 0), 0);
  const std::size_t before = renderer->renderTileCount(1);
  ASSERT_GT(before, 1u);

  // The view covers one shape tile's box: tiles elsewhere leave the caches.
  const std::shared_ptr<ShapeTile> first =
      access->getShapeTile(0, keys.front() >> 5, BuiltTileMarks::kShapeComponent);
  ASSERT_NE(first, nullptr);
  const int32_t midX = first->box.x0 + (first->box.x1 - first->box.x0) / 2;
  const int32_t midY = first->box.y0 + (first->box.y1 - first->box.y0) / 2;
  viewState.zoom = 15.0f;
  viewState.visibleAreas[0] = {midX - 10, midY - 10, midX + 10, midY + 10};
  renderer->refreshRenderTiles();
  const std::size_t after = renderer->renderTileCount(1);
  EXPECT_GE(after, 1u);
  EXPECT_LT(after, before);
  EXPECT_NE(renderer->shapeTiles().get(keys.front() >> 2), nullptr);
  std::vector<uint32_t> ids;
  access->getShapesTree(0).queryMode1({midX - 10, midY - 10, midX + 10, midY + 10}, 15, ids);
  for (const uint32_t key : renderer->shapeTiles().keys()) {
    EXPECT_NE(std::find(ids.begin(), ids.end(), key >> 3), ids.end()) << key;
  }
}

TEST_F(TileUpdatesMonacoTest, ChangedTrafficAsksForARoadTileOnceAndRebuildsItsFlowLines) {
  const std::vector<uint32_t> roadIds = monaco.tileIds(".rng");
  ASSERT_FALSE(roadIds.empty());
  const uint32_t tileId = roadIds.front();
  const uint32_t key = keyOf(tileId, BuiltTileMarks::kRoadComponent);
  VXViewState view;
  view.zoom = 15.0f;
  view.density = 1.0f;
  renderer->setWorkingZoom(15.0f);
  ASSERT_EQ(renderer->onTileUpdated({key}, view, 0), 0);
  ASSERT_EQ(renderer->tileNeedsUpdate(key, view, 0), 0);
  TrafficRenderer& traffic = renderer->trafficRenderer();
  EXPECT_FALSE(renderer->tileRenderBuilder().trafficDisplay.load());

  // Reported by the traffic thread, the tile is answered stale once.
  traffic.trafficCleanUp({tileId, tileId + 1});
  EXPECT_EQ(renderer->tileNeedsUpdate(key, view, 0), 1);
  EXPECT_EQ(renderer->tileNeedsUpdate(key, view, 0), 0);

  const auto tile = renderer->roadTiles().get(key >> 2);
  ASSERT_NE(tile, nullptr);
  const auto attributeZooms = [&tile] {
    std::vector<int32_t> zooms;
    std::lock_guard guard(tile->tileLock);
    for (const auto& entry : tile->attributeQueues.queues()) {
      zooms.push_back(entry.second->styleZoom);
    }
    return zooms;
  };
  ASSERT_FALSE(attributeZooms().empty());
  for (const int32_t zoom : attributeZooms()) {
    EXPECT_EQ(zoom, -1);  // no flow lines while traffic is hidden
  }

  // Hidden flows: the layer update rebuilds nothing and an aborted pass stays aborted.
  renderer->onTilesComplete();
  renderer->onLayersUpdate({key}, view);
  EXPECT_TRUE(renderer->tileUpdateAborted());

  // Shown flows: the reported tile's flow lines are built at its zoom, and the pass goes on.
  traffic.setDisplayFlag(true);
  EXPECT_TRUE(renderer->tileRenderBuilder().trafficDisplay.load());
  renderer->onLayersUpdate({key}, view);
  EXPECT_FALSE(renderer->tileUpdateAborted());
  for (const int32_t zoom : attributeZooms()) {
    EXPECT_EQ(zoom, 15);
  }
  // The report was used: another layer update rebuilds nothing.
  renderer->onTilesComplete();
  renderer->onLayersUpdate({key}, view);
  EXPECT_TRUE(renderer->tileUpdateAborted());
}

}  // namespace
