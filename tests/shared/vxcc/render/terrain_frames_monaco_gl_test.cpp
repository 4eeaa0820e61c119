// Tilted frames of Monaco over the terrain: when the ground about the view is too flat to draw
// as terrain, the view's clearance above it, the frame's pop-up street names, the terrain view
// switch and the style switches. Heights come from hand-made elevation tiles over Monaco's two
// tiles. Each test is a process of its own.

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "platform/gl/OffscreenFramebuffer.h"
#include "shared/vxcc/base/Mercator.h"
#include "shared/vxcc/data/ElevationManager.h"
#include "shared/vxcc/data/MapAccess.h"
#include "shared/vxcc/interface/VXCameraInterface.h"
#include "shared/vxcc/interface/VXCustomPoiInterface.h"
#include "shared/vxcc/interface/VXStyleInterface.h"
#include "shared/vxcc/interface/state/VXEngineState.h"
#include "shared/vxcc/overlays/CustomPoiLayer.h"
#include "shared/vxcc/render/MapRenderer.h"
#include "shared/vxcc/render/TerrainRenderer.h"
#include "tests/shared/vxcc/data/ElevationTileFixture.h"
#include "tests/shared/vxcc/interface/MonacoEngineGL.h"

namespace {

namespace fixture = elevation_fixture;

// Monaco lies on these two level-1 tiles; their shared edge runs through the extract.
constexpr int kWestTile = 532;
constexpr int kEastTile = 533;
constexpr int kTileRow = 373;
constexpr double kTileSide = 32768.0;
constexpr float kZoom = 15.0f;
// Over the water south of the harbour.
constexpr double kSeaLongitude = 7.4300;
constexpr double kSeaLatitude = 43.7300;

// The tiles' shared edge, half-way down their row.
vec2<double> tileEdge() {
  return {kEastTile * kTileSide, (kTileRow + 0.5) * kTileSide};
}

class TerrainFramesTest : public MonacoEngineGLTest {
 protected:
  // Frames compared pixel by pixel draw without labels, which may differ from frame to frame.
  TerrainFramesTest()
      : MonacoEngineGLTest(
            MonacoEngineOptions{.log = false, .worldTextures = false, .labels = false}) {}

  // The heights of the west and east tile, written before the engine starts.
  virtual std::pair<fixture::Deltas, fixture::Deltas> heights() {
    return {fixture::flat(), fixture::flat()};
  }

  void SetUp() override {
    ASSERT_TRUE(monaco.available()) << "compiled Monaco data missing";
    // The tiles' folder holds "world/"; the compiled tiles there are replaced.
    const std::string data = monaco.scratch() / "data/v1";
    const auto [west, east] = heights();
    ASSERT_TRUE(fixture::writeTile(data, kWestTile, kTileRow, west));
    ASSERT_TRUE(fixture::writeTile(data, kEastTile, kTileRow, east));
    ASSERT_TRUE(fixture::writeIndex(monaco.versionFolder() + "meta/elevations",
                                    {{kWestTile, kTileRow}, {kEastTile, kTileRow}}));
    MonacoEngineGLTest::SetUp();
    if (HasFatalFailure()) {
      return;
    }
    // Terrain depth-tests: the host's framebuffer gets a depth buffer.
    gl->run([this] {
      target = platform::OffscreenFramebuffer::create(
          {kSide, kSide, platform::ColourAttachment::Texture, true});
    });
    ASSERT_TRUE(target);
  }

  platform::RGBAImage frame() {
    return gl->run([this] { return target.value().readPixels().value(); }).value();
  }

  static ElevationManager& elevations() {
    return VXEngineState::instance().mapAccess->elevationManager();
  }

  // A tilted view at zoom 15 over the Mercator point.
  static void tiltedViewAt(vec2<double> at) {
    const vec2<double> gps = mercatorToGPS(at.x, at.y);
    VX_SetViewPosition(gps.x, gps.y, 0, 0);
    VX_SetZoom(kZoom, 0, 0);
    VX_SetView3D(1);
  }

  static const MapRenderer::FrameSetup& setup() { return renderer().frameSetup(); }
};

// The west tile at 400 m, the east one `span` metres higher.
class TerrainFlatnessTest : public TerrainFramesTest,
                            public ::testing::WithParamInterface<std::pair<int16_t, bool>> {
 protected:
  std::pair<fixture::Deltas, fixture::Deltas> heights() override {
    return {fixture::plateau(), fixture::level(static_cast<int16_t>(100 + GetParam().first / 4))};
  }
};

TEST_P(TerrainFlatnessTest, GroundSpanningLessThan40MetresAboutTheViewDrawsNoTerrain) {
  tiltedViewAt(tileEdge());
  ASSERT_TRUE(VX_SetViewTerrain(1));
  render();
  EXPECT_TRUE(renderer().frameIs3D());
  EXPECT_EQ(setup().terrainActive, GetParam().second) << GetParam().first << " m";
  // The check can be switched off: the ground is then drawn as terrain however flat.
  renderer().terrainRenderer()->setFlatnessCheck(false);
  VX_SetViewPosition(mercatorToGPS(tileEdge().x + 100000.0, tileEdge().y).x,
                     mercatorToGPS(tileEdge().x, tileEdge().y).y, 0, 0);
  render();
  EXPECT_TRUE(setup().terrainActive);
}

INSTANTIATE_TEST_SUITE_P(Spans, TerrainFlatnessTest,
                         ::testing::Values(std::pair<int16_t, bool>{36, false},
                                           std::pair<int16_t, bool>{40, true}));

TEST_F(TerrainFramesTest, OverFlatSeaTheTerrainFrameIsThePlainTiltedFrame) {
  VX_SetViewPosition(kSeaLongitude, kSeaLatitude, 0, 0);
  VX_SetZoom(kZoom, 0, 0);
  VX_SetView3D(1);
  renderUntilComplete();
  render();
  const platform::RGBAImage plain = frame();
  ASSERT_TRUE(VX_SetViewTerrain(1));
  render();
  EXPECT_FALSE(setup().terrainActive);
  EXPECT_EQ(renderer().frameView().elevationOffset, 0.0f);
  const platform::RGBAImage terrainOn = frame();
  EXPECT_TRUE(terrainOn.pixels == plain.pixels);
}

// Heights rising eastwards by 4 m a sample over both tiles.
class TerrainRampTest : public TerrainFramesTest {
 protected:
  std::pair<fixture::Deltas, fixture::Deltas> heights() override {
    fixture::Deltas east = fixture::ramp();
    east[0] = 128;  // the west tile's last column, 512 × 4 m, carried on
    return {fixture::ramp(), east};
  }
};

TEST_F(TerrainRampTest, TheClearanceIsTheHighestOfFiveSamplesAboutTheCentrePlusTen) {
  const vec2<double> at{kWestTile * kTileSide + 20000.5, (kTileRow + 0.5) * kTileSide};
  tiltedViewAt(at);
  ASSERT_TRUE(VX_SetViewTerrain(1));
  render();
  ASSERT_TRUE(setup().terrainActive);
  const VXViewState& view = renderer().frameView();
  const double d = 100.0 / view.density / view.scale;
  float highest = -1.0f;
  for (const auto& [dx, dy] : std::vector<std::pair<double, double>>{
           {0.0, 0.0}, {-d, -d}, {d, -d}, {-d, d}, {d, d}}) {
    highest = std::max(highest, elevations().getElevation(std::trunc(view.centerX + dx),
                                                          std::trunc(view.centerY + dy),
                                                          ElevationManager::kQueryLevel,
                                                          ElevationManager::kAllComponents, false));
  }
  // East of the centre the ground is higher than at the centre.
  EXPECT_GT(highest, elevations().getElevation(view.centerX, view.centerY, 1, 255, false));
  EXPECT_FLOAT_EQ(view.elevationOffset, highest + 10.0f);
  // The frame differs from the same view drawn flat.
  const platform::RGBAImage terrain = frame();
  ASSERT_TRUE(VX_SetViewTerrain(0));
  render();
  EXPECT_FALSE(setup().terrainActive);
  EXPECT_EQ(renderer().frameView().elevationOffset, 0.0f);
  EXPECT_FALSE(frame().pixels == terrain.pixels);
}

TEST_F(TerrainRampTest, ATerrainFrameShowsPopupStreetNamesWithoutChangingTheSetting) {
  const vec2<double> at{kWestTile * kTileSide + 20000.5, (kTileRow + 0.5) * kTileSide};
  tiltedViewAt(at);
  ASSERT_FALSE(renderer().streetNamesAsPopups());
  ASSERT_TRUE(VX_SetViewTerrain(1));
  render();
  ASSERT_TRUE(setup().terrainActive);
  EXPECT_TRUE(setup().popupStreetNames);
  EXPECT_FALSE(renderer().streetNamesAsPopups());
  ASSERT_TRUE(VX_SetViewTerrain(0));
  render();
  EXPECT_FALSE(setup().popupStreetNames);
  EXPECT_FALSE(renderer().streetNamesAsPopups());
}

}  // namespace
