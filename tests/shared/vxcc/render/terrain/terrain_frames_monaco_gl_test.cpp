// Tilted frames of Monaco over the terrain: when the ground about the view is too flat to draw
// as terrain, where the draped map stands, the view's clearance above it, the frame's pop-up
// street names, the marker held on raised roads, the terrain view switch and the style
// switches. Heights come from hand-made elevation tiles over Monaco's two tiles. Each test is a
// process of its own.

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/gl/OffscreenFramebuffer.h"
#include "shared/vxcc/base/callbacks/VXRedrawFlags.h"
#include "shared/vxcc/base/projection/Mercator.h"
#include "shared/vxcc/base/projection/Projection.h"
#include "shared/vxcc/data/access/MapAccess.h"
#include "shared/vxcc/data/access/RoadSearch.h"
#include "shared/vxcc/data/elevation/ElevationManager.h"
#include "shared/vxcc/data/formats/RoadTile.h"
#include "shared/vxcc/interface/overlays/VXCustomPoiInterface.h"
#include "shared/vxcc/interface/style/VXStyleInterface.h"
#include "shared/vxcc/interface/view/VXCameraInterface.h"
#include "shared/vxcc/interface/view/VXDisplayInterface.h"
#include "shared/vxcc/overlays/places/CustomPoiLayer.h"
#include "shared/vxcc/positioning/MapMatcher.h"
#include "shared/vxcc/render/MapRenderer.h"
#include "shared/vxcc/render/frame/FramePassObserver.h"
#include "shared/vxcc/render/labels/MapLabelPasses.h"
#include "shared/vxcc/render/terrain/TerrainRenderer.h"
#include "shared/vxcc/state/VXEngineState.h"
#include "shared/vxcc/style/GroundColor.h"
#include "shared/vxcc/style/StyleCollection.h"
#include "shared/vxcc/style/StyleContent.h"
#include "shared/vxcc/style/TextureRecord.h"
#include "shared/vxcc/style/gl/ShaderLibrary.h"
#include "tests/shared/vxcc/data/elevation/ElevationTileFixture.h"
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

// Inside the west tile, where its ramp rises eastwards.
vec2<double> onTheRamp() {
  return {kWestTile * kTileSide + 20000.5, (kTileRow + 0.5) * kTileSide};
}

class TerrainFramesTest : public MonacoEngineGLTest {
 protected:
  // Frames compared pixel by pixel draw without labels, which may differ from frame to frame.
  TerrainFramesTest()
      : MonacoEngineGLTest(
            MonacoEngineOptions{.log = false, .worldTextures = false, .labels = false}) {}
  explicit TerrainFramesTest(MonacoEngineOptions options)
      : MonacoEngineGLTest(std::move(options)) {}

  // The heights of the west and east tile, written before the engine starts.
  virtual std::pair<fixture::Deltas, fixture::Deltas> heights() {
    return {fixture::flat(), fixture::flat()};
  }
  // False keeps the compiled tiles, interpolated from the extract's spot heights.
  virtual bool handTiles() { return true; }

  void SetUp() override {
    ASSERT_TRUE(monaco.available()) << "compiled Monaco data missing";
    // The tiles' folder holds "world/"; the compiled tiles there are replaced.
    const std::string data = monaco.scratch() / "data/v1";
    if (handTiles()) {
      const auto [west, east] = heights();
      ASSERT_TRUE(fixture::writeTile(data, kWestTile, kTileRow, west));
      ASSERT_TRUE(fixture::writeTile(data, kEastTile, kTileRow, east));
      ASSERT_TRUE(fixture::writeIndex(monaco.versionFolder() + "meta/elevations",
                                      {{kWestTile, kTileRow}, {kEastTile, kTileRow}}));
    }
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
    // The frame timer would take the redraw requests the tests look for.
    renderer().frameTimer().stop();
  }

  platform::RGBAImage frame() {
    return gl->run([this] { return target.value().readPixels().value(); }).value();
  }

  // Terrain frames until every visible terrain tile has its picture; the frames drawn. The
  // frame report counts no tiles in terrain frames, so renderUntilComplete cannot tell.
  int completeTerrain() {
    const TerrainRenderer& terrain = *renderer().terrainRenderer();
    int frames = 0;
    do {
      render();
      ++frames;
    } while (!terrain.pendingTextures().empty() && frames < kTerrainFrameLimit);
    return frames;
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

  static constexpr int kTerrainFrameLimit = 300;

  // The highest of the five heights about the view centre that its clearance is taken from.
  static float highestOfFiveSamples(const VXViewState& view) {
    const double d = 100.0 / view.density / view.scale;
    float highest = -1.0f;
    for (const auto& [dx, dy] :
         std::vector<std::pair<double, double>>{{0.0, 0.0}, {-d, -d}, {d, -d}, {-d, d}, {d, d}}) {
      highest = std::max(
          highest, elevations().getElevation(
                       std::trunc(view.centerX + dx), std::trunc(view.centerY + dy),
                       ElevationManager::kQueryLevel, ElevationManager::kAllComponents, false));
    }
    return highest;
  }

  // The window point (x right, y up) of the view centre at `metres`, as the terrain's meshes
  // are placed.
  std::pair<float, float> groundWindow(const VXViewState& view, float metres) {
    return groundWindow(view, {view.centerX, view.centerY}, metres);
  }

  // The window point of a Mercator point at `metres`, as the terrain's meshes are placed: the
  // frame's camera, map units and metres alike scaled to pixels, lowered by the view's
  // clearance.
  std::pair<float, float> groundWindow(const VXViewState& view, vec2<double> point, float metres) {
    return gl
        ->run([&view, point, metres] {
          MatrixStack& matrices = ShaderLibrary::instance().matrices();
          matrices.matrixMode(kMatrixModelView);
          matrices.push();
          view.loadModelView(true);
          matrices.scaleUniform(view.density * view.scale);
          matrices.translate(0.0f, 0.0f, -view.elevationOffset);
          const float object[3] = {static_cast<float>(point.x - view.centerX),
                                   static_cast<float>(point.y - view.centerY), metres};
          const int viewport[4] = {0, 0, view.viewportWidth, view.viewportHeight};
          float window[3] = {0.0f, 0.0f, 0.0f};
          projectToScreen(object, matrices.top(kMatrixModelView).data(),
                          matrices.top(kMatrixProjection).data(), viewport, window);
          matrices.pop();
          return std::pair<float, float>{window[0], window[1]};
        })
        .value();
  }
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

// Both tiles at 400 m.
class TerrainPlateauTest : public TerrainFramesTest {
 protected:
  std::pair<fixture::Deltas, fixture::Deltas> heights() override {
    return {fixture::plateau(), fixture::plateau()};
  }
};

// A straight piece of a road: its ends in Mercator units.
struct RoadPiece {
  vec2<double> a;
  vec2<double> b;
  double length() const { return std::hypot(b.x - a.x, b.y - a.y); }
  vec2<double> middle() const { return {(a.x + b.x) / 2, (a.y + b.y) / 2}; }
};

// The straight pieces of the roads of one style code in the road tiles about the view, longest
// first.
std::vector<RoadPiece> roadPieces(const VXViewState& view, uint16_t code) {
  MapAccess& access = *VXEngineState::instance().mapAccess;
  const MercatorBox& area = view.visibleAreas[0];
  std::vector<uint32_t> ids;
  access.getRoadsTree(0).query(TileBox{area.minX, area.minY, area.maxX, area.maxY}, 1, 5, ids);
  std::vector<RoadPiece> pieces;
  for (const uint32_t id : ids) {
    const auto tile = access.getRoadTile(0, id, ElevationManager::kAllComponents, 0);
    if (tile == nullptr) {
      continue;
    }
    const vec2<double> origin{static_cast<double>(tile->box.x0), static_cast<double>(tile->box.y0)};
    for (const AttributeRun& run : tile->attributeRuns) {
      if (run.type != code) {
        continue;
      }
      const auto runEnd = std::min<std::size_t>(std::size_t{run.firstElement} + run.elementCount,
                                                tile->elements.size());
      for (std::size_t e = run.firstElement; e < runEnd; ++e) {
        const MercatorPosition* begin = nullptr;
        const MercatorPosition* end = nullptr;
        tile->getRoadPoints(static_cast<uint32_t>(e), begin, end);
        for (const MercatorPosition* p = begin; p != nullptr && p + 1 < end; ++p) {
          pieces.push_back(
              {{origin.x + p[0].x, origin.y + p[0].y}, {origin.x + p[1].x, origin.y + p[1].y}});
        }
      }
    }
  }
  std::sort(pieces.begin(), pieces.end(),
            [](const RoadPiece& l, const RoadPiece& r) { return l.length() > r.length(); });
  return pieces;
}

void expectColour(const platform::RGBAImage& image, int x, int y, const GLColor& colour) {
  const auto pixel = image.pixel(x, y);
  const float channels[3] = {colour.r, colour.g, colour.b};
  for (int c = 0; c < 3; ++c) {
    EXPECT_NEAR(pixel[static_cast<std::size_t>(c)], std::lround(channels[c] * 255.0f), 6)
        << c << " at " << x << "," << y;
  }
}

TEST_F(TerrainPlateauTest, TheSeaAndARoadAreDrawnWhereTheMeshPlacesThemAt400Metres) {
  VX_SetViewPosition(kSeaLongitude, kSeaLatitude, 0, 0);
  VX_SetZoom(kZoom, 0, 0);
  VX_SetView3D(1);
  renderUntilComplete();
  // Flat ground drawn as terrain anyway, in the map's own colours.
  renderer().terrainRenderer()->setFlatnessCheck(false);
  MapRenderer::gradient().clear();
  ASSERT_TRUE(VX_SetViewTerrain(1));
  completeTerrain();
  ASSERT_TRUE(renderer().terrainRenderer()->pendingTextures().empty());
  render();
  ASSERT_TRUE(setup().terrainActive);
  const VXViewState& view = renderer().frameView();
  EXPECT_FLOAT_EQ(view.elevationOffset, 410.0f);
  const platform::RGBAImage image = frame();
  const auto style = [](uint16_t code) {
    return VXEngineState::instance().currentStyle.load()->findStyle(
        StyleCollection::StyleMap::Styles, code, static_cast<uint16_t>(kZoom));
  };
  // The view centre at 400 m, through the frame's camera as the mesh is placed.
  const auto sea = style(1012);
  ASSERT_NE(sea, nullptr);
  const auto [seaX, seaY] = groundWindow(view, 400.0f);
  const int x = static_cast<int>(seaX);
  const int y = kSide - 1 - static_cast<int>(seaY);
  ASSERT_TRUE(x >= 0 && x < kSide && y >= 0 && y < kSide) << x << "," << y;
  expectColour(image, x, y, sea->polygon.fillColor.value);

  // The middle of the longest piece of a primary road inside the frame, in its body colour.
  constexpr uint16_t kPrimaryRoad = 13;
  const auto road = style(kPrimaryRoad);
  ASSERT_NE(road, nullptr);
  std::optional<std::pair<int, int>> middle;
  for (const RoadPiece& piece : roadPieces(view, kPrimaryRoad)) {
    const auto [roadX, roadY] = groundWindow(view, piece.middle(), 400.0f);
    const int px = static_cast<int>(roadX);
    const int py = kSide - 1 - static_cast<int>(roadY);
    if (px >= 16 && px < kSide - 16 && py >= 16 && py < kSide - 16) {
      middle = {px, py};
      break;
    }
  }
  ASSERT_TRUE(middle.has_value()) << "no primary road in the frame";
  expectColour(image, middle->first, middle->second, road->line.fillColor.value);
}

// A 400 m plateau with the frame's labels and places.
class TerrainPlacesTest : public TerrainFramesTest {
 protected:
  TerrainPlacesTest()
      : TerrainFramesTest(MonacoEngineOptions{.log = false, .worldTextures = false}) {}
  std::pair<fixture::Deltas, fixture::Deltas> heights() override {
    return {fixture::plateau(), fixture::plateau()};
  }
};

TEST_F(TerrainPlacesTest, APlaceStandsOnTheTerrainAboveItsPosition) {
  VX_SetViewPosition(kSeaLongitude, kSeaLatitude, 0, 0);
  VX_SetZoom(kZoom, 0, 0);
  VX_SetView3D(1);
  renderUntilComplete();
  renderer().terrainRenderer()->setFlatnessCheck(false);
  ASSERT_TRUE(VX_SetViewTerrain(1));
  render();
  const VXViewState& view = renderer().frameView();
  // A red square of 32 points standing on its bottom middle, at the view centre.
  VXCustomPOIInfo place;
  place.id = 1;
  place.x = view.centerX;
  place.y = view.centerY;
  place.clusterLayer = 7;
  TextureRecord record;
  ASSERT_TRUE(gl->run([&record] {
                  const std::vector<uint8_t> red{255, 0, 0, 255, 255, 0, 0, 255,
                                                 255, 0, 0, 255, 255, 0, 0, 255};
                  return VXEngineState::instance().customPoiLayer->iconStore().storeIcon(
                      1, red.data(), 2, 2, record);
                }).value());
  place.ownTexture = 1;
  place.texture = record.name;
  place.textureWidth = place.textureHeight = 32;
  // The anchor is a pixel of the 2 × 2 image: its bottom middle.
  place.anchorX = 1;
  place.anchorY = 2;
  VXEngineState::instance().customPoiLayer->addCustomPOI(place);
  render();
  render();
  ASSERT_TRUE(setup().terrainActive);
  // The ground under the place, at 400 m as the mesh stands.
  const auto [windowX, windowY] = groundWindow(view, 400.0f);
  const platform::RGBAImage image = frame();
  const int x = static_cast<int>(windowX);
  const int foot = kSide - 1 - static_cast<int>(windowY);
  ASSERT_TRUE(x >= 0 && x < kSide && foot >= 16 && foot + 12 < kSide) << x << "," << foot;
  // Above the foot the icon, below it the map.
  const auto above = image.pixel(x, foot - 16);
  EXPECT_GT(above[0], 200);
  EXPECT_LT(above[1], 60);
  const auto below = image.pixel(x, foot + 12);
  EXPECT_FALSE(below[0] > 200 && below[1] < 60);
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
  tiltedViewAt(onTheRamp());
  ASSERT_TRUE(VX_SetViewTerrain(1));
  render();
  ASSERT_TRUE(setup().terrainActive);
  const VXViewState& view = renderer().frameView();
  const float highest = highestOfFiveSamples(view);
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
  tiltedViewAt(onTheRamp());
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

// The compiled heights of the extract.
class TerrainMonacoHeightsTest : public TerrainFramesTest {
 protected:
  bool handTiles() override { return false; }
};

TEST_F(TerrainMonacoHeightsTest, OverTeteDeChienTheViewClearsTheHighestGroundAndTheSkyShows) {
  constexpr double kTeteDeChienLongitude = 7.402549;
  constexpr double kTeteDeChienLatitude = 43.730657;
  VX_SetViewPosition(kTeteDeChienLongitude, kTeteDeChienLatitude, 0, 0);
  VX_SetZoom(kZoom, 0, 0);
  VX_SetView3D(1);
  renderUntilComplete();
  const platform::RGBAImage flat = frame();
  ASSERT_TRUE(VX_SetViewTerrain(1));
  render();
  render();
  ASSERT_TRUE(setup().terrainActive);
  const VXViewState& view = renderer().frameView();
  const float highest = highestOfFiveSamples(view);
  EXPECT_GT(highest, 100.0f);
  EXPECT_FLOAT_EQ(view.elevationOffset, highest + 10.0f);
  const platform::RGBAImage terrain = frame();
  EXPECT_FALSE(terrain.pixels == flat.pixels);
  // Above the horizon the sky, not the clear colour.
  const GLColor ground = groundColor(&VXEngineState::instance().currentStyle);
  for (int x = 0; x < kSide; x += 64) {
    const auto top = terrain.pixel(x, 2);
    EXPECT_FALSE(top[0] == std::lround(ground.r * 255) && top[1] == std::lround(ground.g * 255) &&
                 top[2] == std::lround(ground.b * 255))
        << x;
  }
}

// The visible terrain tiles that have a picture for the zoom.
int tilesBuiltFor(int zoom) {
  TerrainRenderer& terrain = *VXEngineState::instance().renderer->terrainRenderer();
  int built = 0;
  for (const TerrainTileRef& ref : terrain.visibleTiles()) {
    const auto tile = terrain.tileCache().get(ref.key, false);
    if (tile != nullptr) {
      std::lock_guard lock(tile->lock);
      built += tile->builtZoom == zoom && tile->texture != 0 ? 1 : 0;
    }
  }
  return built;
}

TEST_F(TerrainRampTest, TilePicturesComeOneAFrameUntilTheTerrainIsComplete) {
  tiltedViewAt(onTheRamp());
  // The map's own tiles first: the terrain's pictures are drawn from them.
  renderUntilComplete();
  ASSERT_TRUE(VX_SetViewTerrain(1));
  TerrainRenderer& terrain = *renderer().terrainRenderer();
  render();
  ASSERT_TRUE(setup().terrainActive);
  const auto visible = static_cast<int>(terrain.visibleTiles().size());
  ASSERT_GT(visible, 0);
  EXPECT_LE(tilesBuiltFor(15), 1);
  int frames = 1;
  while (!terrain.pendingTextures().empty() && frames <= visible + 2) {
    VXRedrawFlags::instance().needsRedraw.store(false);
    const int before = tilesBuiltFor(15);
    render();
    ++frames;
    // One picture a frame, and another frame asked for while any is missing.
    EXPECT_LE(tilesBuiltFor(15), before + 1);
    if (!terrain.pendingTextures().empty()) {
      EXPECT_TRUE(VXRedrawFlags::instance().needsRedraw.load()) << frames;
    }
  }
  EXPECT_TRUE(terrain.pendingTextures().empty());
  EXPECT_LE(frames, visible + 2);
  EXPECT_EQ(tilesBuiltFor(15), static_cast<int>(terrain.visibleTiles().size()));

  // One level closer, the tiles' old pictures are drawn meanwhile and queued again.
  VX_SetZoom(16.0f, 0, 0);
  render();
  EXPECT_TRUE(setup().terrainActive);
  EXPECT_FALSE(terrain.pendingTextures().empty());
}

TEST_F(TerrainRampTest, SwitchingTheTerrainOffKeepsItsTilesAndAStyleSwitchDropsThem) {
  tiltedViewAt(onTheRamp());
  renderUntilComplete();
  ASSERT_TRUE(VX_SetViewTerrain(1));
  TerrainRenderer& terrain = *renderer().terrainRenderer();
  for (int frame = 0; frame < 8; ++frame) {
    render();
  }
  ASSERT_GT(terrain.tileCache().size(), 0u);
  const std::size_t tiles = terrain.tileCache().size();
  ASSERT_TRUE(VX_SetViewTerrain(0));
  render();
  EXPECT_FALSE(setup().terrainActive);
  EXPECT_EQ(terrain.tileCache().size(), tiles);

  ASSERT_TRUE(VX_SetViewTerrain(1));
  render();
  const GLuint nearTexture = terrain.nearLayer().texture;
  const GLuint farTexture = terrain.farLayer().texture;
  ASSERT_NE(nearTexture, 0u);
  ASSERT_NE(farTexture, 0u);
  VXRedrawFlags::instance().needsRedraw.store(false);
  const std::string styles = YPK_BUILT_STYLES;
  ASSERT_EQ(gl->run([&styles] {
                return VX_SwitchStyle((styles + "DayStyle/").c_str(),
                                      (styles + "DayStyle/daystyle.json").c_str(), 1, 1);
              }).value(),
            1);
  EXPECT_EQ(terrain.tileCache().size(), 0u);
  EXPECT_TRUE(terrain.pendingTextures().empty());
  EXPECT_EQ(terrain.nearLayer().texture, 0u);
  EXPECT_EQ(terrain.farLayer().texture, 0u);
  EXPECT_EQ(terrain.markerLayer().texture, 0u);
  EXPECT_TRUE(VXRedrawFlags::instance().needsRedraw.load());
  // The names are deleted on the GL thread by the next frame.
  render();
  const bool deleted =
      gl->run([nearTexture, farTexture] {
          return glIsTexture(nearTexture) == GL_FALSE && glIsTexture(farTexture) == GL_FALSE;
        }).value();
  EXPECT_TRUE(deleted);
}

TEST_F(TerrainRampTest, AViewWithoutANumberForZoomOrCentreDrawsNoTerrain) {
  tiltedViewAt(onTheRamp());
  ASSERT_TRUE(VX_SetViewTerrain(1));
  render();
  ASSERT_TRUE(setup().terrainActive);
  VXViewState& live = *VXEngineState::instance().viewState;
  const VXViewState sound = live;
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const struct {
    const char* name;
    void (*spoil)(VXViewState&, float);
  } cases[] = {
      {"zoom", [](VXViewState& v, float n) { v.zoom = n; }},
      {"centre x", [](VXViewState& v, float n) { v.centerX = n; }},
      {"centre y", [](VXViewState& v, float n) { v.centerY = n; }},
  };
  for (const auto& c : cases) {
    live = sound;
    c.spoil(live, nan);
    render();
    EXPECT_FALSE(setup().terrainActive) << c.name;
  }
  live = sound;
  render();
  EXPECT_TRUE(setup().terrainActive);
}

// Ramps over both tiles, with the frame's labels: the pop-up street names keep clear of the
// marker.
class TerrainMarkerTest : public TerrainFramesTest {
 protected:
  const vec2<double> monteCarlo = gpsToMercator(7.4246, 43.7384);

  TerrainMarkerTest()
      : TerrainFramesTest(MonacoEngineOptions{.log = false, .worldTextures = false}) {}
  std::pair<fixture::Deltas, fixture::Deltas> heights() override {
    return {fixture::ramp(), fixture::ramp()};
  }

  // A road segment of Monaco's road tiles near the point, raised (attribute flag 0x10: a
  // bridge) or not, with its end nodes.
  struct Segment {
    int32_t tileId = -1;
    int32_t index = -1;
    vec2<double> first;
    vec2<double> last;
  };
  static std::optional<Segment> segmentNear(vec2<double> at, bool raised) {
    MapAccess& access = *VXEngineState::instance().mapAccess;
    const RoadAttributeTable attributes = access.getAttributes(0);
    SegmentsByDistance found;
    access.getRoadTilesAround(0, static_cast<int32_t>(at.x), static_cast<int32_t>(at.y), found, 5,
                              1500.0f, 0, nullptr, ElevationManager::kAllComponents, nullptr);
    for (const auto& [distance, near] : found) {
      const auto tile = access.getRoadTile(0, static_cast<uint32_t>(near.tileReference),
                                           ElevationManager::kAllComponents, 0);
      if (tile == nullptr || near.segmentIndex < 0 ||
          static_cast<std::size_t>(near.segmentIndex) >= tile->segments.size()) {
        continue;
      }
      const RoadSegment& road = tile->segments[static_cast<std::size_t>(near.segmentIndex)];
      if (road.firstPoint < 0 || road.firstPoint >= road.pointEnd ||
          static_cast<std::size_t>(road.pointEnd) > tile->points.size() ||
          ((attributes.flags(road.attributeIndex) & 0x10) != 0) != raised) {
        continue;
      }
      const auto absolute = [&tile](int32_t point) {
        const MercatorPosition& p = tile->points[static_cast<std::size_t>(point)];
        return vec2<double>{static_cast<double>(tile->box.x0) + p.x,
                            static_cast<double>(tile->box.y0) + p.y};
      };
      return Segment{near.tileReference, near.segmentIndex, absolute(road.firstPoint),
                     absolute(road.pointEnd - 1)};
    }
    return std::nullopt;
  }

  // What the segment matcher took as the position's road.
  static void matchTo(const Segment& segment) {
    SegmentMatcher& matcher = VXEngineState::instance().matcher->segmentMatcher();
    std::lock_guard guard(matcher.mutex());
    matcher.matchedSegment.tileId = segment.tileId;
    matcher.matchedSegment.segmentIndex = segment.index;
  }

  static void placeMarker(vec2<double> at) {
    const vec2<double> gps = mercatorToGPS(at.x, at.y);
    renderer().setCCPPositionGPS(gps.x, gps.y, 1.0f, 0);
  }

  static float groundAt(vec2<double> at) {
    return elevations().getElevation(std::trunc(at.x), std::trunc(at.y),
                                     ElevationManager::kQueryLevel,
                                     ElevationManager::kAllComponents, false);
  }
};

// Inside a frame: the terrain marker's square of the frame before as the frame starts, and the
// pop-up names' placed boxes once the label jobs have joined.
class PopupBoxesObserver : public FramePassObserver {
 public:
  void frameStarted() override {
    previousMarker = VXEngineState::instance().renderer->terrainRenderer()->markerScreenBox();
  }
  void passEnded(Pass pass) override {
    if (pass == kJoinWait) {
      placed = VXEngineState::instance()
                   .renderer->mapLabelPasses()
                   .popupLabels()
                   .obstacles()
                   .placedBoxes;
    }
  }
  std::optional<ScreenBox> previousMarker;
  std::vector<ScreenBox> placed;
};

bool sameBox(const ScreenBox& a, const ScreenBox& b) {
  return a.minimum.x == b.minimum.x && a.minimum.y == b.minimum.y && a.maximum.x == b.maximum.x &&
         a.maximum.y == b.maximum.y;
}

TEST_F(TerrainMarkerTest, OnARaisedRoadTheMarkerIsHeldFlatThenFollowsTheGroundAgain) {
  const std::optional<Segment> bridge = segmentNear(monteCarlo, true);
  ASSERT_TRUE(bridge.has_value()) << "no raised road about Monaco";
  const std::optional<Segment> street = segmentNear(bridge->first, false);
  ASSERT_TRUE(street.has_value());
  tiltedViewAt(bridge->first);
  VX_SetCCPIcon(3);
  placeMarker(bridge->first);
  renderUntilComplete();
  matchTo(*bridge);
  ASSERT_TRUE(VX_SetViewTerrain(1));
  TerrainRenderer& terrain = *renderer().terrainRenderer();
  render();
  ASSERT_TRUE(setup().terrainActive);

  // Flat at the higher end of the bridge, 2 / scale above it.
  const float heldHeight = std::max(groundAt(bridge->first), groundAt(bridge->last));
  EXPECT_FLOAT_EQ(terrain.heldHeight(), heldHeight);
  ASSERT_NE(terrain.markerLayer().texture, 0u);
  const float scale = renderer().frameView().scale;
  EXPECT_FLOAT_EQ(terrain.markerLayer().lowest, heldHeight + 2.0f / scale);
  EXPECT_FLOAT_EQ(terrain.markerLayer().highest, heldHeight + 2.0f / scale);

  // Matched to a street on the ground, it stays held within 48 / scale of where it left the
  // bridge, and beyond that it lies on the ground.
  matchTo(*street);
  const double reach = 48.0 / scale;
  placeMarker({bridge->first.x + 0.5 * reach, bridge->first.y});
  render();
  EXPECT_FLOAT_EQ(terrain.markerLayer().lowest, heldHeight + 2.0f / scale);
  EXPECT_FLOAT_EQ(terrain.markerLayer().highest, heldHeight + 2.0f / scale);
  placeMarker({bridge->first.x + 1.5 * reach, bridge->first.y});
  render();
  const TerrainRenderer::Layer& layer = terrain.markerLayer();
  RenderQueue ground;
  float lowest = 100000.0f;
  float highest = -100000.0f;
  TerrainRenderer::buildBoxMesh(&elevations(), ground, layer.box, 0, false, layer.cellCount,
                                std::nullopt, lowest, highest, std::nullopt, false);
  EXPECT_LT(lowest, highest) << "the ramp rises under the marker";
  EXPECT_FLOAT_EQ(layer.lowest, lowest);
  EXPECT_FLOAT_EQ(layer.highest, highest);
}

TEST_F(TerrainMarkerTest, PopupStreetNamesKeepClearOfTheMarkersSquareOfTheFrameBefore) {
  tiltedViewAt(monteCarlo);
  VX_SetCCPIcon(3);
  placeMarker(monteCarlo);
  renderUntilComplete();
  ASSERT_TRUE(VX_SetViewTerrain(1));
  PopupBoxesObserver observer;
  renderer().setFramePassObserver(&observer);
  render();
  ASSERT_TRUE(setup().terrainActive);
  ASSERT_TRUE(renderer().terrainRenderer()->markerScreenBox().has_value());
  // The first terrain frame follows a flat one: no square of its own frame yet.
  EXPECT_FALSE(setup().terrainMarkerBox.has_value());
  for (int frame = 0; frame < 2; ++frame) {
    render();
    ASSERT_TRUE(observer.previousMarker.has_value());
    ASSERT_TRUE(setup().terrainMarkerBox.has_value());
    EXPECT_TRUE(sameBox(*setup().terrainMarkerBox, *observer.previousMarker));
    EXPECT_EQ(
        std::count_if(observer.placed.begin(), observer.placed.end(),
                      [&](const ScreenBox& box) { return sameBox(box, *observer.previousMarker); }),
        1)
        << frame;
  }
  // After a flat frame the square of the last terrain frame stands elsewhere: dropped.
  ASSERT_TRUE(VX_SetViewTerrain(0));
  render();
  ASSERT_TRUE(VX_SetViewTerrain(1));
  render();
  ASSERT_TRUE(setup().terrainActive);
  EXPECT_FALSE(setup().terrainMarkerBox.has_value());
  EXPECT_TRUE(
      std::none_of(observer.placed.begin(), observer.placed.end(),
                   [&](const ScreenBox& box) { return sameBox(box, *observer.previousMarker); }));
  renderer().setFramePassObserver(nullptr);
}

}  // namespace
