/*
 * Checks RoadRenderTile's static zoomFade and queueIsStale helpers and the tile's needsRebuild and
 * draw entry points. Each test works on a tile or RenderQueue filled in by hand rather than built
 * from map data. Staleness is judged against a view's zoom and density, so each test sets only the
 * fields those checks read.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <mutex>

#include "shared/vxcc/items/tiles/RoadRenderTile.h"
#include "shared/vxcc/view/VXViewState.h"

// The road tile's staleness tests and its zoom fade, on hand-made queues.
namespace {

TEST(RoadRenderTileTest, FadesCodesInAndOutAroundTheirZooms) {
  // Drawn at zooms 10 to 14 only.
  const uint32_t bits = 0b11111u << 10;
  struct Case {
    float zoom;
    float opacity;
  };
  // Read as opacity, one minus the fade. Zoom 10.0 is fully faded and 10.25 half faded, so the
  // fade-in lies just above the first zoom. Zooms 14.0 and 14.4 stay opaque while 14.75 is half
  // faded, so the fade-out lies above the last zoom.
  const Case cases[] = {{14.75f, 0.5f}, {13.75f, 1.0f}, {14.0f, 1.0f}, {14.4f, 1.0f},
                        {10.0f, 0.0f},  {10.25f, 0.5f}, {12.0f, 1.0f}};
  for (const Case& c : cases) {
    EXPECT_FLOAT_EQ(1.0f - RoadRenderTile::zoomFade(bits, c.zoom), c.opacity) << c.zoom;
  }
  // A NaN zoom yields no fade at all, not a NaN.
  EXPECT_EQ(RoadRenderTile::zoomFade(bits, std::nanf("")), 0.0f);
}

TEST(RoadRenderTileTest, ATileSurvivesTwoZoomsEitherSide) {
  RoadRenderTile tile;
  tile.styleZoom = 12;
  tile.screenDensity = 1.0f;
  VXViewState view;
  view.density = 1.0f;
  // The tile was built at 12 and is kept up to 14.9; 15.0 below is the first zoom that forces a
  // rebuild.
  for (float zoom : {12.9f, 13.5f, 14.9f}) {
    view.zoom = zoom;
    EXPECT_FALSE(tile.needsRebuild(view, false)) << zoom;
  }
  view.zoom = 15.0f;
  EXPECT_TRUE(tile.needsRebuild(view, false));
  view.zoom = 13.0f;
  // A true second argument forces a rebuild even at a covered zoom, and a density unlike the
  // tile's screenDensity does too.
  EXPECT_TRUE(tile.needsRebuild(view, true));
  view.density = 2.0f;
  EXPECT_TRUE(tile.needsRebuild(view, false));

  // A line queue out of its zoom range makes the tile stale.
  view.density = 1.0f;
  RenderQueue& queue = tile.lineQueues.findOrInsert(3);
  queue.zoomRangeMin = 3;
  queue.zoomRangeMax = 10;
  EXPECT_TRUE(tile.needsRebuild(view, false));
  // With styleZoom -1 the tile counts as never built, so it stays stale even after the queue's
  // range is cleared to 0..0.
  tile.styleZoom = -1;
  queue.zoomRangeMin = queue.zoomRangeMax = 0;
  EXPECT_TRUE(tile.needsRebuild(view, false));
}

TEST(RoadRenderTileTest, QueueStaleness) {
  auto textured = std::make_shared<VXFeatureZoomTable>();
  (*textured)[12].texture = true;
  struct Case {
    const char* name;
    int styleZoom;
    int rangeMin;
    int rangeMax;
    bool textureVariant;
    bool builder3D;
    float buildValue;
    bool rebuild;
    bool stale;
  };
  const Case cases[] = {
      {"current", 12, 0, 0, true, false, 1.0f, false, false},
      {"never built", -1, 0, 0, true, false, 1.0f, false, true},
      {"three zooms away", 9, 0, 0, true, false, 1.0f, false, true},
      {"two zooms away", 10, 0, 0, true, false, 1.0f, false, false},
      {"texture variant differs", 12, 0, 0, false, false, 1.0f, false, true},
      {"outside its range", 12, 3, 10, true, false, 1.0f, false, true},
      {"another density", 12, 0, 0, true, false, 2.0f, false, true},
      {"3D without items", 12, 0, 0, true, true, 1.0f, false, false},
      {"asked to rebuild", 12, 0, 0, true, false, 1.0f, true, true},
  };
  for (const Case& c : cases) {
    RenderQueue queue;
    queue.styleZoom = c.styleZoom;
    queue.zoomRangeMin = c.rangeMin;
    queue.zoomRangeMax = c.rangeMax;
    queue.featureProperties = textured;
    // Variant 1 matches the table's texture flag at zoom 12; the texture-variant case sets 0.
    queue.variant = c.textureVariant ? 1 : 0;
    queue.buildValue = c.buildValue;
    queue.rebuildRequested = c.rebuild ? 1 : 0;
    // Every case is judged at zoom 12 and density 1.0, so the density case differs only by its
    // build value of 2.0.
    EXPECT_EQ(RoadRenderTile::queueIsStale(queue, 12, c.builder3D, 1.0f), c.stale) << c.name;
  }
}

TEST(RoadRenderTileTest, ALockedQueueIsSkipped) {
  RoadRenderTile tile;
  RenderQueue& queue = tile.lineQueues.findOrInsert(7);
  queue.dirty = 1;
  VXViewState view;
  // The builder lock is held until the test ends, so the draw calls return 0 for code 7, just as
  // they do for code 8, which has no queue.
  std::lock_guard building(queue.builderLock);
  EXPECT_EQ(tile.drawGroup1Pass1(view, 7, false), 0);
  EXPECT_EQ(tile.drawGroup1Pass1(view, 8, false), 0);
  EXPECT_EQ(tile.drawGroup4Pass0(view, 7, false, &tile), 0);
}

}  // namespace
