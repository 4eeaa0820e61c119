/*
 * Drives VisibleTiles with no map access and no style slot, through handlers that ask for every
 * tile and count each pass, the size of each tile list and each completion. Most tests pass false
 * as the fourth argument and run each cycle themselves with runCycle on the test thread, so each
 * count can be checked right after the call. The last test leaves that argument out, expects the
 * worker to be running, and waits for it to make a pass. The view-changed callback lives in the
 * process-wide VXCallbackRegistry, so a test that sets it clears it again at its end.
 */
#include "shared/vxcc/render/camera/VisibleTiles.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <limits>
#include <thread>
#include <vector>

#include "shared/vxcc/base/callbacks/VXCallbackRegistry.h"

// The selector without map data: its empty selections, its change reports and the
// off-screen request steps, on its own worker and cycle by cycle.
namespace {

std::atomic<int> viewChangedCalls{0};
std::atomic<int> lastReportedZoom{-1};

void onViewChanged(int zoom) {
  ++viewChangedCalls;
  lastReportedZoom = zoom;
}

// Atomic because in the worker test the handlers run on the selector's own thread while the test
// thread reads them; lastListSize starts at -1 so that a pass with an empty list reads as 0.
struct Recorder {
  std::atomic<int> tilesComplete{0};
  std::atomic<int> tileUpdates{0};
  std::atomic<int> lastListSize{-1};
};

// The handlers hold the recorder by reference, so it must outlive the VisibleTiles; each test
// declares it first, so it is destroyed last. tileNeedsUpdate answers 1 for every key.
VisibleTiles::Handlers handlersFor(Recorder& recorder) {
  VisibleTiles::Handlers handlers;
  handlers.onTilesComplete = [&recorder] { ++recorder.tilesComplete; };
  handlers.tiles.tileNeedsUpdate = [](uint32_t, const VXViewState&, int) { return 1; };
  handlers.tiles.onTileUpdated = [&recorder](const std::vector<uint32_t>& keys,
                                             const VXViewState&, int) {
    ++recorder.tileUpdates;
    recorder.lastListSize = static_cast<int>(keys.size());
    return 1;
  };
  return handlers;
}

VXViewState viewOf(float zoom, MercatorBox area) {
  VXViewState view;
  view.zoom = zoom;
  view.visibleAreas[0] = area;
  return view;
}

TEST(VisibleTilesTest, HostileViewsSelectNothing) {
  Recorder recorder;
  VisibleTiles tiles(nullptr, nullptr, handlersFor(recorder), false);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  const MercatorBox inverted{100, 100, 0, 0};
  for (const VXViewState& view : {viewOf(nan, MercatorBox{0, 0, 10, 10}), viewOf(inf, {0, 0, 10, 10}),
                                  viewOf(15.0f, inverted), viewOf(15.0f, MercatorBox{})}) {
    TileGroup roads(kTileKindRoads);
    TileGroup shapes(kTileKindShapes);
    TileGroup places(kTileKindPlaces);
    EXPECT_EQ(tiles.update(view, roads, shapes, places), 0);
    EXPECT_EQ(roads.size() + shapes.size() + places.size(), 0u);
    tiles.runCycle();
    // On the first view this shows the cycle handed onTileUpdated an empty list; on later views it
    // only shows that no non-empty list was handed.
    EXPECT_EQ(recorder.lastListSize.load(), 0);
  }
}

TEST(VisibleTilesTest, ReportsRectangleChangesAndNewIntegerViews) {
  VXCallbackRegistry::instance().set(VisibleTiles::kViewChangedSlot, &onViewChanged);
  Recorder recorder;
  VisibleTiles tiles(nullptr, nullptr, handlersFor(recorder), false);
  TileGroup roads(kTileKindRoads);
  TileGroup shapes(kTileKindShapes);
  TileGroup places(kTileKindPlaces);
  const VXViewState view = viewOf(15.5f, MercatorBox{0, 0, 100, 100});
  viewChangedCalls = 0;
  tiles.update(view, roads, shapes, places);
  tiles.runCycle();
  EXPECT_EQ(recorder.tilesComplete.load(), 1);
  EXPECT_EQ(viewChangedCalls.load(), 1);
  // The view at zoom 15.5 is reported with integer zoom 15.
  EXPECT_EQ(lastReportedZoom.load(), 15);
  // The same rectangle, integer zoom and centre: no report of either kind.
  tiles.update(viewOf(15.9f, MercatorBox{0, 0, 100, 100}), roads, shapes, places);
  tiles.runCycle();
  EXPECT_EQ(recorder.tilesComplete.load(), 1);
  EXPECT_EQ(viewChangedCalls.load(), 1);
  VXCallbackRegistry::instance().set(VisibleTiles::kViewChangedSlot,
                                     static_cast<void (*)(int)>(nullptr));
}

TEST(VisibleTilesTest, OffscreenRequestsAreQueriedOnceAndServedByTheNextCycle) {
  Recorder recorder;
  VisibleTiles tiles(nullptr, nullptr, handlersFor(recorder), false);
  EXPECT_EQ(tiles.queryTrees(), -1);
  tiles.requestOffscreen(viewOf(14.0f, MercatorBox{0, 0, 10, 10}));
  // queryTrees answers -1 while nothing is requested; the first call after the request takes it,
  // so the second call is back to -1, while offscreenQueried stays true until a cycle serves it.
  EXPECT_EQ(tiles.queryTrees(), 0);
  EXPECT_EQ(tiles.queryTrees(), -1);
  EXPECT_TRUE(tiles.offscreenQueried());
  tiles.runCycle();
  EXPECT_FALSE(tiles.offscreenQueried());
  // With a fresh recorder, this one cycle made two onTileUpdated calls.
  EXPECT_EQ(recorder.tileUpdates.load(), 2);
}

TEST(VisibleTilesTest, TheWorkerRunsACycleForAFrameAndStops) {
  Recorder recorder;
  VisibleTiles tiles(nullptr, nullptr, handlersFor(recorder));
  EXPECT_TRUE(tiles.selectorRunning());
  TileGroup roads(kTileKindRoads);
  TileGroup shapes(kTileKindShapes);
  TileGroup places(kTileKindPlaces);
  tiles.update(viewOf(12.0f, MercatorBox{0, 0, 10, 10}), roads, shapes, places);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  // Polls every 2 ms for the worker's first pass; the five-second deadline stops a worker that
  // never runs from hanging the test, which then fails the check below.
  while (recorder.tileUpdates.load() == 0 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  EXPECT_GE(recorder.tileUpdates.load(), 1);
  tiles.stopWorker();
  EXPECT_FALSE(tiles.selectorRunning());
}

}  // namespace
