// The selector worker over a copy of the compiled Monaco data, bound to a renderer: a view
// built by one cycle and left alone by the next, tiles missing from disk asked for once and
// cancelled when panned away, and an off-screen view built with its own marks.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "shared/vxcc/base/callbacks/VXCallbackRegistry.h"
#include "shared/vxcc/base/callbacks/VXRedrawFlags.h"
#include "shared/vxcc/base/http/HttpConnection.h"
#include "shared/vxcc/base/http/HttpManager.h"
#include "shared/vxcc/data/access/MapAccess.h"
#include "shared/vxcc/data/access/TileIndexTree.h"
#include "shared/vxcc/data/downloads/TileDownloadRequests.h"
#include "shared/vxcc/data/versions/MapVersionRegistry.h"
#include "shared/vxcc/render/MapRenderer.h"
#include "shared/vxcc/render/camera/VisibleTiles.h"
#include "shared/vxcc/state/VXInitParameters.h"
#include "shared/vxcc/style/StyleCollection.h"
#include "shared/vxcc/view/VXViewState.h"
#include "tests/shared/vxcc/data/MonacoMapCopy.h"
#include "tests/support/Eventually.h"
#include "tools/mapdata_service/MapDataService.h"

namespace {

using namespace std::chrono_literals;

constexpr uint8_t kAllComponents = 255;

std::atomic<int> viewChangedCalls{0};
std::atomic<int> lastReportedZoom{-1};

// The zoom is stored before the count so that a reader who sees the count sees the zoom.
void onViewChanged(int zoom) {
  lastReportedZoom = zoom;
  ++viewChangedCalls;
}

// What the worker's passes handed the renderer and what it answered, per screen.
struct PassRecord {
  int passes = 0;
  std::vector<uint32_t> keys;  // every key of every pass
  int lastAnswer = -1;
};

class VisibleTilesMonacoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(monaco.available()) << "compiled Monaco data missing";
    standin::Options options;
    options.waitLimit = 60s;  // held answers wait for the test
    service.start(options);
    // A held answer is not given up on and asked for again while the test runs.
    HttpConnection::setReceiveTimeoutForTesting(60s);
    parameters = monaco.parameters;
    parameters.mapServerUrl = service.mapServerUrl();
    access = std::make_unique<MapAccess>(parameters, 64 * 1024 * 1024, registry);
    const std::string folder = std::string(YPK_SOURCE_STYLES) + "DayStyle/";
    style.prepareLoad(0, folder, folder + "daystyle.json", 1, 2);
    ASSERT_TRUE(style.load());
    slot.store(&style);
    VXInitParameters rendererParameters;
    rendererParameters.roadCacheSize = rendererParameters.shapeCacheSize =
        rendererParameters.poiCacheSize = 64u << 20;
    renderer = MapRenderer::construct(rendererParameters, access.get(), nullptr, &slot, &viewState,
                                      nullptr, nullptr);
    // The test's own selector, bound to the renderer as the renderer binds its own.
    renderer->destroyVisibleTiles();
    VisibleTiles::Handlers handlers;
    handlers.tiles.tileNeedsUpdate = [this](uint32_t key, const VXViewState& view, int offScreen) {
      return renderer->tileNeedsUpdate(key, view, offScreen);
    };
    handlers.tiles.onLayersUpdate = [this](const std::vector<uint32_t>& keys,
                                           const VXViewState& view) {
      renderer->onLayersUpdate(keys, view);
    };
    handlers.tiles.onTileUpdated = [this](const std::vector<uint32_t>& keys,
                                          const VXViewState& view, int offScreen) {
      const int answer = renderer->onTileUpdated(keys, view, offScreen);
      std::lock_guard guard(recordLock);
      PassRecord& record = offScreen == 1 ? offScreenPasses : onScreenPasses;
      ++record.passes;
      record.keys.insert(record.keys.end(), keys.begin(), keys.end());
      record.lastAnswer = answer;
      return answer;
    };
    handlers.onTilesComplete = [this] { renderer->onTilesComplete(); };
    selector = std::make_unique<VisibleTiles>(access.get(), &slot, std::move(handlers));

    // The data's own extent, from the road tiles its tree answers for the whole world at
    // the view's level.
    std::vector<uint32_t> ids;
    std::vector<TileBox> boxes;
    std::vector<uint8_t> levels;
    access->getRoadsTree(0).queryWithBoxes({INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX},
                                           VisibleTiles::queryLevels(15.5f, &style).roads, ids,
                                           boxes, levels);
    for (std::size_t i = 0; i < ids.size() && i < boxes.size(); ++i) {
      roadBoxes.push_back({ids[i], boxes[i]});
      extent.x0 = std::min(extent.x0, boxes[i].x0);
      extent.y0 = std::min(extent.y0, boxes[i].y0);
      extent.x1 = std::max(extent.x1, boxes[i].x1);
      extent.y1 = std::max(extent.y1, boxes[i].y1);
    }
    ASSERT_GT(roadBoxes.size(), 2u);
  }

  void TearDown() override {
    service.releaseHeld();
    selector.reset();
    MapRenderer::destroy(renderer);
    access.reset();
    tessara::HTTP::HttpManager::getInstance().setOnline(false);
    HttpConnection::setReceiveTimeoutForTesting(HttpConnection::kReceiveTimeout);
    VXCallbackRegistry::instance().set(VisibleTiles::kViewChangedSlot,
                                       static_cast<void (*)(int)>(nullptr));
  }

  // The middle half of the data's extent, at `zoom`.
  VXViewState centreView(float zoom) const {
    VXViewState view;
    view.zoom = zoom;
    view.density = 1.0f;
    view.centerX = extent.x0 / 2.0 + extent.x1 / 2.0;
    view.centerY = extent.y0 / 2.0 + extent.y1 / 2.0;
    const int32_t halfWidth = (extent.x1 - extent.x0) / 4;
    const int32_t halfHeight = (extent.y1 - extent.y0) / 4;
    const auto x = static_cast<int32_t>(view.centerX);
    const auto y = static_cast<int32_t>(view.centerY);
    view.visibleAreas[0] = {x - halfWidth, y - halfHeight, x + halfWidth, y + halfHeight};
    return view;
  }

  // A frame's update, then the worker's cycle for it.
  int frame(const VXViewState& view, TileGroup& roads, TileGroup& shapes, TileGroup& places) {
    const int before = passes(onScreenPasses);
    const int found = selector->update(view, roads, shapes, places);
    EXPECT_TRUE(
        eventually([&] { return passes(onScreenPasses) > before && !selector->busy(); }, 60s));
    return found;
  }
  int passes(const PassRecord& record) {
    std::lock_guard guard(recordLock);
    return record.passes;
  }
  PassRecord taken(PassRecord& record) {
    std::lock_guard guard(recordLock);
    return std::exchange(record, {});
  }

  MonacoMapCopy monaco;
  standin::MapDataService service;
  VXInitParameters parameters;
  MapVersionRegistry registry;
  std::unique_ptr<MapAccess> access;
  StyleCollection style;
  StyleCollectionSlot slot{nullptr};
  VXViewState viewState;
  MapRenderer* renderer = nullptr;
  std::unique_ptr<VisibleTiles> selector;
  std::mutex recordLock;
  PassRecord onScreenPasses;   // under recordLock
  PassRecord offScreenPasses;  // under recordLock
  std::vector<std::pair<uint32_t, TileBox>> roadBoxes;
  TileBox extent{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
};

// Render keys of a selection: the groups hold tile id << 3 | slot.
std::vector<uint32_t> keysOf(const TileGroup& group, uint32_t component) {
  std::vector<uint32_t> keys;
  for (const int32_t id : group.ids) {
    keys.push_back(static_cast<uint32_t>(id) << 2 | component);
  }
  return keys;
}

TEST_F(VisibleTilesMonacoTest, OneCycleBuildsTheViewAndAnUnchangedViewAsksNothing) {
  VXCallbackRegistry::instance().set(VisibleTiles::kViewChangedSlot, &onViewChanged);
  viewChangedCalls = 0;
  TileGroup roads(kTileKindRoads);
  TileGroup shapes(kTileKindShapes);
  TileGroup places(kTileKindPlaces);
  const VXViewState view = centreView(15.5f);
  ASSERT_GT(frame(view, roads, shapes, places), 0);
  ASSERT_FALSE(roads.ids.empty());
  ASSERT_FALSE(shapes.ids.empty());
  // The worker reports the view after it stops being busy.
  EXPECT_TRUE(eventually([] { return viewChangedCalls.load() > 0; }, 60s));
  EXPECT_EQ(viewChangedCalls.load(), 1);
  EXPECT_EQ(lastReportedZoom.load(), 15);

  for (const uint32_t key : keysOf(roads, BuiltTileMarks::kRoadComponent)) {
    EXPECT_NE(renderer->roadTiles().get(key >> 2, false), nullptr) << key;
    EXPECT_TRUE(renderer->onScreenMarks().isSet(key)) << key;
  }
  for (const uint32_t key : keysOf(shapes, BuiltTileMarks::kShapeComponent)) {
    EXPECT_NE(renderer->shapeTiles().get(key >> 2, false), nullptr) << key;
    EXPECT_TRUE(renderer->onScreenMarks().isSet(key)) << key;
  }
  for (const uint32_t key : keysOf(places, BuiltTileMarks::kPoiComponent)) {
    EXPECT_NE(renderer->poiTiles().get(key >> 2, false), nullptr) << key;
    EXPECT_TRUE(renderer->onScreenMarks().isSet(key)) << key;
  }
  const PassRecord first = taken(onScreenPasses);
  EXPECT_EQ(first.keys.size(), roads.size() + shapes.size() + places.size());
  EXPECT_EQ(first.lastAnswer, 0);

  // The same integer zoom and centre: nothing to build, no view report.
  VXViewState again = view;
  again.zoom = 15.9f;
  frame(again, roads, shapes, places);
  const PassRecord second = taken(onScreenPasses);
  EXPECT_TRUE(second.keys.empty());
  EXPECT_EQ(viewChangedCalls.load(), 1);
}

TEST_F(VisibleTilesMonacoTest, MissingTilesAreAskedForOnceAndCancelledWhenPannedAway) {
  TileGroup roads(kTileKindRoads);
  TileGroup shapes(kTileKindShapes);
  TileGroup places(kTileKindPlaces);
  const VXViewState view = centreView(15.5f);
  // Two road tiles of the view leave the disk before it is first drawn; the stand-in holds
  // their answers.
  tessara::HTTP::HttpManager::getInstance().setOnline(true);
  std::vector<uint32_t> missing;
  for (std::size_t i = 0; i < 2; ++i) {
    const uint32_t id = roadBoxes[i].first;
    missing.push_back(id);
    const std::string file = std::to_string(id) + ".rng";
    ASSERT_TRUE(std::filesystem::remove(monaco.cacheFolder() + file));
    service.script("v1/*/cache/" + file, standin::MapDataScript::failure(404).held());
  }
  const auto queued = [this](uint32_t id) {
    return isTileDownloadQueued(access->tileDownloader(), MonacoMapCopy::kVersion,
                                id << 2 | BuiltTileMarks::kRoadComponent, kAllComponents);
  };
  const auto path = [](uint32_t id) {
    return "v1/" + std::to_string(MonacoMapCopy::kVersion) + "/cache/" + std::to_string(id) +
           ".rng";
  };

  frame(view, roads, shapes, places);
  for (const uint32_t id : missing) {
    ASSERT_NE(std::find(roads.ids.begin(), roads.ids.end(), static_cast<int32_t>(id << 3)),
              roads.ids.end());
  }
  EXPECT_EQ(taken(onScreenPasses).lastAnswer, 0);
  for (const uint32_t id : missing) {
    EXPECT_TRUE(queued(id)) << id;
    EXPECT_TRUE(service.waitForHits(path(id), 1, 30s, "GET")) << id;
    EXPECT_FALSE(renderer->onScreenMarks().isSet(id << 5 | BuiltTileMarks::kRoadComponent));
  }
  // Another cycle while they are on their way asks for them again: merged, not sent again.
  frame(view, roads, shapes, places);
  EXPECT_EQ(taken(onScreenPasses).lastAnswer, 0);

  // Panned off the data's west edge: every tile leaves the view, and both downloads are
  // cancelled.
  VXViewState away = view;
  away.centerX = extent.x0 - 1000.0;
  away.visibleAreas[0] = {extent.x0 - 1100, extent.y0, extent.x0 - 900, extent.y0 + 200};
  frame(away, roads, shapes, places);
  // The cycle cancels what left the view after its passes, once it is no longer busy.
  for (const uint32_t id : missing) {
    EXPECT_TRUE(eventually([&] { return !queued(id); }, 60s)) << id;
    EXPECT_EQ(service.hits(path(id), "GET"), 1u) << id;
  }
}

TEST_F(VisibleTilesMonacoTest, AnOffscreenViewIsQueriedOnceAndBuiltWithItsOwnMarks) {
  const VXViewState view = centreView(14.5f);
  EXPECT_EQ(selector->queryTrees(), -1);
  selector->requestOffscreen(view);
  EXPECT_EQ(selector->queryTrees(), 0);
  EXPECT_EQ(selector->queryTrees(), -1);
  renderer->clearOffscreenTilesReady();
  // Each frame wakes the worker; the request is served until every tile is built.
  EXPECT_TRUE(eventually(
      [&] {
        selector->wakeSelector();
        std::this_thread::sleep_for(5ms);
        return renderer->offscreenTilesReady() && !selector->offscreenQueried();
      },
      60s));
  const PassRecord offScreen = taken(offScreenPasses);
  ASSERT_FALSE(offScreen.keys.empty());
  EXPECT_EQ(offScreen.lastAnswer, 1);
  for (const uint32_t key : offScreen.keys) {
    EXPECT_EQ(renderer->tileNeedsUpdate(key, view, 1), 0) << key;
    EXPECT_FALSE(renderer->onScreenMarks().isSet(key)) << key;
  }
  EXPECT_EQ(selector->queryTrees(), -1);
}

}  // namespace
