// Tilted Monaco frames over the terrain at a phone's size and density (640 x 960, density 2):
// every visible terrain tile gets its picture within a bounded number of frames and the redraw
// requests stop; the first terrain frame already lists the tiles of the frames after it; and
// ground found flat while its elevation tiles were still missing is drawn as terrain once they
// arrive. Each test is a process of its own.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <mutex>
#include <set>
#include <string>
#include <thread>

#include "platform/gl/OffscreenFramebuffer.h"
#include "shared/vxcc/base/callbacks/VXRedrawFlags.h"
#include "shared/vxcc/base/projection/Mercator.h"
#include "shared/vxcc/data/access/MapAccess.h"
#include "shared/vxcc/interface/view/VXCameraInterface.h"
#include "shared/vxcc/render/MapRenderer.h"
#include "shared/vxcc/render/terrain/TerrainRenderer.h"
#include "shared/vxcc/state/VXEngineState.h"
#include "tests/shared/vxcc/data/elevation/ElevationTileFixture.h"
#include "tests/shared/vxcc/interface/MonacoEngineGL.h"

namespace {

namespace fixture = elevation_fixture;

constexpr int kWidth = 640;
constexpr int kHeight = 960;
constexpr float kZoom = 15.0f;
// Tête de Chien (550 m), above Monaco's west end.
constexpr double kLongitude = 7.4025;
constexpr double kLatitude = 43.7307;
// The render tiles are built on the selector's thread between frames: each frame waits for it.
constexpr auto kSelectionPoll = std::chrono::milliseconds(5);
constexpr auto kSelectionTimeout = std::chrono::seconds(60);

class TerrainCompletionTest : public MonacoEngineGLTest {
 protected:
  TerrainCompletionTest()
      : MonacoEngineGLTest(MonacoEngineOptions{
            .log = false, .worldTextures = false, .labels = false, .screenScale = 2.0f}) {}

  void SetUp() override {
    MonacoEngineGLTest::SetUp();
    if (HasFatalFailure()) {
      return;
    }
    // Terrain depth-tests: the host's framebuffer gets a depth buffer.
    gl->run([this] {
      target = platform::OffscreenFramebuffer::create(
          {kWidth, kHeight, platform::ColourAttachment::Texture, true});
      VX_SetViewport(0, 0, kWidth, kHeight);
    });
    ASSERT_TRUE(target);
    // The frame timer would take the redraw requests the tests look for.
    renderer().frameTimer().stop();
  }

  static TerrainRenderer& terrain() { return *renderer().terrainRenderer(); }

  static void tiltedTerrainView(double longitude, double latitude) {
    VX_SetViewPosition(longitude, latitude, 0, 0);
    VX_SetZoom(kZoom, 0, 0);
    VX_SetAngle(0.0f, 0, 0);
    VX_SetView3D(1);
    ASSERT_TRUE(VX_SetViewTerrain(1));
  }

  // One frame with the redraw request cleared before it, then the tile selection's builds for
  // it: whether the frame asked for another.
  bool frameAsksForAnother() {
    VXRedrawFlags::instance().needsRedraw.store(false);
    render();
    const bool asked = VXRedrawFlags::instance().needsRedraw.load();
    const auto deadline = std::chrono::steady_clock::now() + kSelectionTimeout;
    while (!renderer().tileSelectionCaughtUp()) {
      if (std::chrono::steady_clock::now() > deadline) {
        ADD_FAILURE() << "the tile selection did not catch up with the frame";
        break;
      }
      std::this_thread::sleep_for(kSelectionPoll);
    }
    return asked;
  }

  static std::set<TerrainTileKey> visibleKeys() {
    std::set<TerrainTileKey> keys;
    for (const TerrainTileRef& ref : terrain().visibleTiles()) {
      keys.insert(ref.key);
    }
    return keys;
  }

  void expectPicturesWithinTheBound(float zoom);

  // The visible terrain tiles without a picture for the zoom.
  static int tilesWithoutPicture(int zoom) {
    int missing = 0;
    for (const TerrainTileRef& ref : terrain().visibleTiles()) {
      const auto tile = terrain().tileCache().get(ref.key, false);
      if (tile == nullptr) {
        ++missing;
        continue;
      }
      std::lock_guard lock(tile->lock);
      missing += tile->builtZoom == zoom && tile->texture != 0 ? 0 : 1;
    }
    return missing;
  }
};

// Frames at the view's zoom until every visible tile has its picture, the first listing the
// tiles (its selection builds every render tile under them). A frame draws one picture: all
// are drawn within the visible tiles' count and two frames.
void TerrainCompletionTest::expectPicturesWithinTheBound(float zoom) {
  VX_SetZoom(zoom, 0, 0);
  frameAsksForAnother();
  ASSERT_TRUE(renderer().frameSetup().terrainActive);
  const std::size_t visible = terrain().visibleTiles().size();
  ASSERT_GT(visible, 0u);
  const int frameBound = static_cast<int>(visible) + 2;
  int frames = 0;
  while (frames < frameBound && !terrain().pendingTextures().empty()) {
    frameAsksForAnother();
    ++frames;
  }
  EXPECT_TRUE(terrain().pendingTextures().empty())
      << terrain().pendingTextures().size() << " of " << visible << " after " << frames;
  EXPECT_EQ(tilesWithoutPicture(static_cast<int>(zoom)), 0);
}

TEST_F(TerrainCompletionTest, EveryVisibleTileGetsItsPictureAndTheRedrawsStop) {
  tiltedTerrainView(kLongitude, kLatitude);
  expectPicturesWithinTheBound(kZoom);
  // The last picture's frame may still ask for one more, then none.
  frameAsksForAnother();
  EXPECT_FALSE(frameAsksForAnother());
  EXPECT_FALSE(frameAsksForAnother());
}

// The area tiles of the zoom before are kept for the next: the pictures take them.
TEST_F(TerrainCompletionTest, AfterAZoomStepThePicturesCompleteAgain) {
  tiltedTerrainView(kLongitude, kLatitude);
  expectPicturesWithinTheBound(kZoom);
  expectPicturesWithinTheBound(kZoom + 1.0f);
}

TEST_F(TerrainCompletionTest, TheFirstTerrainFrameListsTheTilesOfTheFramesAfterIt) {
  VX_SetViewPosition(kLongitude, kLatitude, 0, 0);
  VX_SetZoom(kZoom, 0, 0);
  VX_SetView3D(1);
  render();
  ASSERT_FALSE(renderer().frameSetup().terrainActive);
  ASSERT_TRUE(VX_SetViewTerrain(1));
  render();
  ASSERT_TRUE(renderer().frameSetup().terrainActive);
  const std::set<TerrainTileKey> first = visibleKeys();
  render();
  EXPECT_EQ(visibleKeys(), first);
  EXPECT_FALSE(first.empty());
}

// Monaco's two elevation tiles, listed in the version's index but not on the device at the
// start (their downloads fail: the map server is unreachable).
class TerrainLateHeightsTest : public TerrainCompletionTest {
 protected:
  static constexpr int kWestTile = 532;
  static constexpr int kEastTile = 533;
  static constexpr int kTileRow = 373;

  void SetUp() override {
    ASSERT_TRUE(monaco.available()) << "compiled Monaco data missing";
    dataFolder_ = monaco.scratch() / "data/v1";
    std::filesystem::remove_all(dataFolder_ + "/world");
    ASSERT_TRUE(fixture::writeIndex(monaco.versionFolder() + "meta/elevations",
                                    {{kWestTile, kTileRow}, {kEastTile, kTileRow}}));
    TerrainCompletionTest::SetUp();
  }

  std::string dataFolder_;
};

TEST_F(TerrainLateHeightsTest, GroundSampledFlatBeforeItsTilesArrivedTurnsToTerrainAfter) {
  tiltedTerrainView(kLongitude, kLatitude);
  render();
  // Without heights the ground reads 0 m everywhere: flat.
  EXPECT_FALSE(renderer().frameSetup().terrainActive);
  // The tiles arrive: heights rising eastwards by 4 m a sample over both, each put in place
  // as the downloader's install does, the engine told after its file.
  fixture::Deltas east = fixture::ramp();
  east[0] = 128;  // the west tile's last column, 512 × 4 m, carried on
  ASSERT_TRUE(fixture::writeTile(dataFolder_, kWestTile, kTileRow, fixture::ramp()));
  ASSERT_TRUE(fixture::writeTile(dataFolder_, kEastTile, kTileRow, east));
  for (const int column : {kWestTile, kEastTile}) {
    VXEngineState::instance().mapAccess->elevationManager().tileInstalled(
        fixture::tileId(column, kTileRow));
  }
  render();
  EXPECT_TRUE(renderer().frameSetup().terrainActive);
}

}  // namespace
