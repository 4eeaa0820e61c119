// Taps on clusters through the flat interface: nothing before the engine runs, and no hit
// for a missing result, a point or radius that is not a number. Every test starts the one
// engine of its process; ctest runs each in its own.

#include <gtest/gtest.h>

#include <limits>
#include <map>

#include "shared/vxcc/interface/VXCustomPoiInterface.h"
#include "shared/vxcc/interface/VXEngineLifecycle.h"
#include "tests/shared/vxcc/base/ScratchFolder.h"

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

class ClusterTapInterfaceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    parameters.dataPaths[0] = scratch / "data";
    parameters.mapServerUrl = "http://127.0.0.1:9/vxemaps/versioned/full/";
    parameters.styleFolderPath = scratch.path();
    parameters.styleFilePath = scratch / "style.json";
    parameters.screenScale = 2.0f;
    writeWholeFile(scratch / "style.json", "{}");
  }
  void TearDown() override { VX_Finalize(); }

  ScratchFolder scratch;
  VXInitParameters parameters;
};

TEST_F(ClusterTapInterfaceTest, NoClusterBeforeTheEngineRuns) {
  std::map<int, VXClusterPOIs> clusters{{0, {}}};
  EXPECT_EQ(VX_GetAllLayersClustersPOIs(160.0, 240.0, &clusters, 16.0), 0);
  EXPECT_TRUE(clusters.empty());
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
    std::map<int, VXClusterPOIs> clusters{{5, {}}};
    EXPECT_EQ(VX_GetAllLayersClustersPOIs(tap.x, tap.y, &clusters, tap.radius), 0)
        << tap.x << " " << tap.y << " " << tap.radius;
    EXPECT_TRUE(clusters.empty());
  }
  EXPECT_EQ(VX_GetAllLayersClustersPOIs(160.0, 240.0, nullptr, 16.0), 0);
}

}  // namespace
