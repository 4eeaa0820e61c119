// Heights through the kit's positioner over the started kit, on a copy of the compiled
// Monaco version whose elevation tile under Monte Carlo is missing, offline, so that only the
// test reports the tile's arrival. Each test runs in a process of its own.

#include <gtest/gtest.h>

#include <filesystem>

#include "TSMapsFramework/TSMaps/Service/TSPositionerService.h"
#include "shared/vxcc/base/callbacks/VXCallbackRegistry.h"
#include "shared/vxcc/base/callbacks/VXCallbackTypes.h"
#include "shared/vxcc/data/access/MapAccess.h"
#include "shared/vxcc/state/VXEngineState.h"
#include "tests/TSMapsFramework/TSMaps/Service/KitServiceFixture.h"
#include "tests/TSMapsFramework/TSMaps/Service/PositionerTestSupport.h"

namespace {

namespace fs = std::filesystem;

// Two points on the hill of Monte Carlo, in the elevation square (533, 373) of level 1.
constexpr platform::Location kMonteCarlo{43.7396, 7.4270};
constexpr platform::Location kUphill{43.7405, 7.4262};
constexpr const char* kTileName = "x0533y0373l1.hgt";
// The tile's id: (level << 20) | (x << 10) | y.
constexpr int kTileId = (1 << 20) | (533 << 10) | 373;

class PositionerElevationTest : public KitServiceFixture {
 protected:
  void SetUp() override {
    KitServiceFixture::SetUp();
    addLocalMonacoVersion();
    fs::copy(dataDir() / "maps" / "v1" / "world", worldFolder(), fs::copy_options::recursive);
    fs::rename(worldFolder() / kTileName, bundle.root() / kTileName);
    ASSERT_TRUE(startAndWaitUntilInitialised());
    TSMapsService::sharedInstance().setConnectivityMode(1);
    positioner = TSPositionerService::sharedInstance();
    positioner->setDelegate(delegate);
  }
  void TearDown() override {
    TSPositionerService::releaseSharedInstanceForTesting();
    KitServiceFixture::TearDown();
  }
  fs::path worldFolder() const { return cachesPath() / "v1" / "world"; }
  // Puts the tile in place as the downloader's install does: the file, then the engine told
  // that the tile it remembered as missing is there.
  void putTileBack() const {
    fs::rename(bundle.root() / kTileName, worldFolder() / kTileName);
    VXEngineState::instance().mapAccess->elevationManager().tileInstalled(
        static_cast<uint32_t>(kTileId));
  }
  static void reportTile(int success) {
    VXCallbackRegistry::instance().invoke<VXTerrainTileDownloadedCallback>(
        kTerrainTileForPositionDownloadedSlot, kTileId, success);
  }
  void requestBothAndWait() {
    positioner->requestElevationAtCoordinate(kMonteCarlo);
    positioner->requestElevationAtCoordinate(kUphill);
    ASSERT_TRUE(pumpUntil([&] { return !positioner->elevationRequests().empty(); }));
    platform::MainLoop::runOnce();
    ASSERT_EQ(positioner->elevationRequests().size(), 1u);
    ASSERT_EQ(positioner->elevationRequests().begin()->first, kTileId);
    EXPECT_EQ(positioner->elevationRequests().begin()->second,
              (std::vector<platform::Location>{kMonteCarlo, kUphill}));
    EXPECT_TRUE(delegate->elevations.empty());
  }

  std::shared_ptr<TSPositionerService> positioner;
  std::shared_ptr<RecordingPositionerDelegate> delegate =
      std::make_shared<RecordingPositionerDelegate>();
};

TEST_F(PositionerElevationTest, WaitingRequestsAreAnsweredInOrderOnceTheTileArrives) {
  requestBothAndWait();
  putTileBack();
  reportTile(1);
  ASSERT_TRUE(pumpUntil([&] { return delegate->elevations.size() == 2; }));
  EXPECT_EQ(delegate->elevations[0].coordinate, kMonteCarlo);
  EXPECT_EQ(delegate->elevations[1].coordinate, kUphill);
  for (const auto& elevation : delegate->elevations) {
    EXPECT_TRUE(elevation.retrieved);
    EXPECT_GT(elevation.metres, 0.0f);
  }
  EXPECT_TRUE(positioner->elevationRequests().empty());

  // Known now: the next request is answered at once.
  positioner->requestElevationAtCoordinate(kMonteCarlo);
  ASSERT_TRUE(pumpUntil([&] { return delegate->elevations.size() == 3; }));
  EXPECT_EQ(delegate->elevations[2].metres, delegate->elevations[0].metres);
}

TEST_F(PositionerElevationTest, AFailedTileFailsEveryWaitingRequestInOrder) {
  requestBothAndWait();
  reportTile(0);
  ASSERT_TRUE(pumpUntil([&] { return delegate->elevations.size() == 2; }));
  EXPECT_EQ(delegate->elevations[0].coordinate, kMonteCarlo);
  EXPECT_EQ(delegate->elevations[1].coordinate, kUphill);
  EXPECT_FALSE(delegate->elevations[0].retrieved);
  EXPECT_FALSE(delegate->elevations[1].retrieved);
  EXPECT_TRUE(positioner->elevationRequests().empty());
  // A second report for the same tile finds nobody waiting.
  reportTile(1);
  platform::MainLoop::runOnce();
  EXPECT_EQ(delegate->elevations.size(), 2u);
}

}  // namespace
