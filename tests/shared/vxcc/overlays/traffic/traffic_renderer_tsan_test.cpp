/*
 * Checks TrafficRenderer from two threads and its build step: setDisplayFlag mirrors its value
 * into the builder's atomic trafficDisplay, trafficCleanUp lists changed tile ids that
 * takeChangedTile hands out one time each, and buildIncidentTile rebuilds the visible road tiles
 * only while flows are shown and a report is waiting.
 */
#include "shared/vxcc/overlays/traffic/TrafficRenderer.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

#include "shared/vxcc/data/formats/RoadTile.h"
#include "shared/vxcc/items/tiles/RoadRenderTile.h"
#include "shared/vxcc/items/tiles/TileRenderBuilder.h"
#include "shared/vxcc/style/StyleCollection.h"
#include "shared/vxcc/view/VXViewState.h"

// The traffic drawer's switches and changed tiles: reported on the traffic thread, taken by
// the tile pass, and the flow lines of visible tiles rebuilt once per report.
namespace {

TEST(TrafficRendererTest, TheDisplayFlagReachesTheBuilder) {
  StyleCollectionSlot slot{nullptr};
  TileRenderBuilder builder(&slot, nullptr);
  TrafficRenderer traffic(builder, nullptr);
  traffic.setDisplayFlag(true);
  EXPECT_TRUE(builder.trafficDisplay.load());
  traffic.setDisplayFlag(false);
  EXPECT_FALSE(builder.trafficDisplay.load());
  EXPECT_FALSE(traffic.flowsShown());
}

TEST(TrafficRendererTest, ChangedTilesReportedOnTheTrafficThreadAreTakenOnce) {
  StyleCollectionSlot slot{nullptr};
  TileRenderBuilder builder(&slot, nullptr);
  TrafficRenderer traffic(builder, nullptr);
  std::thread reporter([&traffic] {
    for (uint32_t id = 0; id < 100; ++id) {
      // Each report carries id and id + 1000; the taking loop only asks for 0 to 99, so the higher
      // ids stay listed.
      traffic.trafficCleanUp({id, id + 1000});
    }
  });
  int taken = 0;
  // The loop ends once 100 takes succeed; ids reported after a sweep passed them are caught on a
  // later sweep.
  while (taken < 100) {
    for (uint32_t id = 0; id < 100; ++id) {
      taken += traffic.takeChangedTile(id) ? 1 : 0;
    }
  }
  reporter.join();
  // 5 was taken in the loop, so it is gone; 1005 was never asked for and is taken now.
  EXPECT_FALSE(traffic.takeChangedTile(5));
  EXPECT_TRUE(traffic.takeChangedTile(1005));
  EXPECT_TRUE(traffic.tilesUpdated());
}

TEST(TrafficRendererTest, VisibleTilesAreRebuiltOnlyAfterAReportWithFlowsShown) {
  StyleCollection style;
  StyleCollectionSlot slot{&style};
  TileRenderBuilder builder(&slot, nullptr);
  TrafficRenderer traffic(builder, nullptr);
  auto roadTile = std::make_shared<RoadTile>();
  auto tile = std::make_shared<RoadRenderTile>();
  tile->styleZoom = 15;
  tile->attributeQueues.findOrInsert(9);
  const std::vector<TrafficRenderer::VisibleRoadTile> visible{{tile, roadTile}};
  VXViewState view;
  EXPECT_FALSE(traffic.buildIncidentTile(visible, view));  // flows off
  traffic.setDisplayFlag(true);
  EXPECT_FALSE(traffic.buildIncidentTile(visible, view));  // nothing reported
  // One report, here of tile 7 alone, lets the next call rebuild the visible tile.
  traffic.trafficCleanUp({7});
  EXPECT_TRUE(traffic.buildIncidentTile(visible, view));
  EXPECT_FALSE(traffic.buildIncidentTile(visible, view));  // the report was used
  EXPECT_FALSE(traffic.buildIncidentTile({}, view));
}

}  // namespace
