// Taps on clusters through the flat interface: nothing before the engine runs, and no hit
// for a missing result, a point or radius that is not a number. Every test starts the one
// engine of its process; ctest runs each in its own.

#include <gtest/gtest.h>

#include <limits>
#include <map>
#include <mutex>
#include <vector>

#include "shared/vxcc/interface/engine/VXEngineLifecycle.h"
#include "shared/vxcc/interface/overlays/VXCustomPoiInterface.h"
#include "shared/vxcc/interface/view/VXCoordinateInterface.h"
#include "shared/vxcc/render/MapRenderer.h"
#include "shared/vxcc/state/VXEngineState.h"
#include "tests/shared/vxcc/base/ScratchFolder.h"
#include "tests/shared/vxcc/interface/ScratchEngineTest.h"

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

class ClusterTapInterfaceTest : public ScratchEngineTest {
 protected:
  void SetUp() override {
    ScratchEngineTest::SetUp();
    // Set after the base set-up and before each test's `VX_Initialize`, so the engine starts at
    // screen scale 2.
    parameters.screenScale = 2.0f;
  }
};

TEST_F(ClusterTapInterfaceTest, NoClusterBeforeTheEngineRuns) {
  // The map starts with an entry, so the check below shows the call clears it even while answering
  // 0.
  std::map<int, VXClusterPOIs> clusters{{0, {}}};
  EXPECT_EQ(VX_GetAllLayersClustersPOIs(160.0, 240.0, &clusters, 16.0), 0);
  EXPECT_TRUE(clusters.empty());
  // A null result map is answered with 0 as well.
  EXPECT_EQ(VX_GetAllLayersClustersPOIs(160.0, 240.0, nullptr, 16.0), 0);
}

TEST_F(ClusterTapInterfaceTest, BadArgumentsFindNothing) {
  ASSERT_TRUE(VX_Initialize(parameters));
  const struct {
    double x, y, radius;
  } cases[] = {
      {160.0, 240.0, 16.0},  // an empty map
      {kNaN, 240.0, 16.0},  {160.0, kNaN, 16.0}, {160.0, 240.0, -16.0}, {160.0, 240.0, kNaN},
  };
  for (const auto& tap : cases) {
    // Each case starts from a filled map, so each one proves the clear on its own.
    std::map<int, VXClusterPOIs> clusters{{5, {}}};
    EXPECT_EQ(VX_GetAllLayersClustersPOIs(tap.x, tap.y, &clusters, tap.radius), 0)
        << tap.x << " " << tap.y << " " << tap.radius;
    EXPECT_TRUE(clusters.empty());
  }
  EXPECT_EQ(VX_GetAllLayersClustersPOIs(160.0, 240.0, nullptr, 16.0), 0);
}

TEST_F(ClusterTapInterfaceTest, ATapOnAClusterAnswersItsMembersAndNothingAtTwiceTheRadius) {
  ASSERT_TRUE(VX_Initialize(parameters));
  MapRenderer* renderer = VXEngineState::instance().renderer;
  ASSERT_NE(renderer, nullptr);
  // Two map places beside the view centre the engine opens at, clustered at zoom 17.
  constexpr int32_t kX = 18024748;
  constexpr int32_t kY = 11004862;
  ClusterLayer& layer = renderer->clusterLayer();
  {
    std::lock_guard guard(layer.mutex());
    ClusterGrid& grid = layer.mapPoiLayer().grid;
    // Two candidates 4 Mercator units apart, close enough to fall into one cluster.
    grid.addCandidate(kX, kY, 0, 0, 12, "Museum", 0, 0, 0);
    grid.addCandidate(kX + 4, kY, 0, 0, 12, "Garden", 0, 0, 0);
    // A square of 2000 units on a side around the pair, as the grid's view corners.
    const ClusterGrid::Corners corners{{{kX - 1000.0, kY - 1000.0},
                                        {kX + 1000.0, kY - 1000.0},
                                        {kX + 1000.0, kY + 1000.0},
                                        {kX - 1000.0, kY + 1000.0}}};
    // Clustering and publishing happen while the layer's mutex is held, so the tap below meets a
    // finished, published result.
    grid.cluster(corners, 0.0, 1.0, kX, kY, false);
    std::vector<std::vector<IconRecord>> markers(16);
    grid.publish(markers);
  }
  double x = 0.0;
  double y = 0.0;
  VX_MercatorToScreen(kX, kY, &x, &y);
  std::map<int, VXClusterPOIs> clusters;
  // The tap lands 8 pixels right of the pair, inside the 16-pixel radius; the answer comes under
  // key 0.
  ASSERT_EQ(VX_GetAllLayersClustersPOIs(x + 8.0, y, &clusters, 16.0), 1);
  ASSERT_EQ(clusters.count(0), 1u);
  const VXClusterPOIs& found = clusters[0];
  ASSERT_EQ(found.mapPOIs.size(), 2u);
  // `selectedIndex` picks the first candidate added.
  EXPECT_EQ(found.mapPOIs[found.selectedIndex].name, "Museum");
  EXPECT_FALSE(found.isCustomPOICluster);
  // 32 pixels away is twice the radius, so nothing is found and the earlier answer is cleared from
  // the map.
  EXPECT_EQ(VX_GetAllLayersClustersPOIs(x + 32.0, y, &clusters, 16.0), 0);
  EXPECT_TRUE(clusters.empty());
}

}  // namespace
