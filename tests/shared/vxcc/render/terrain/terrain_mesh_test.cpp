#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "shared/vxcc/data/elevation/ElevationManager.h"
#include "shared/vxcc/data/access/MapAccess.h"
#include "shared/vxcc/data/versions/MapVersionRegistry.h"
#include "shared/vxcc/items/pipeline/PipelineItem.h"
#include "shared/vxcc/items/pipeline/RenderQueue.h"
#include "shared/vxcc/render/terrain/ElevationGradient.h"
#include "shared/vxcc/render/MapRenderer.h"
#include "shared/vxcc/render/terrain/TerrainRenderer.h"
#include "shared/vxcc/render/terrain/TerrainTile.h"
#include "shared/vxcc/render/terrain/TerrainTileCache.h"
#include "shared/vxcc/state/VXInitParameters.h"
#include "shared/vxcc/style/gl/ShaderLibrary.h"
#include "tests/shared/vxcc/base/ScratchFolder.h"
#include "tests/shared/vxcc/data/elevation/ElevationTileFixture.h"

// Terrain tile addressing, the mesh builders and their shading, without GL: meshes are
// uploaded by their first draw.
namespace {

MercatorBox makeBox(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  MercatorBox box;
  box.minX = x0;
  box.minY = y0;
  box.maxX = x1;
  box.maxY = y1;
  return box;
}

// A gradient of `entries` entries whose entry i is (i % 256, 2i % 256, 3i % 256, 255), set as
// the renderer's for the test's duration.
class GradientScope {
 public:
  explicit GradientScope(std::size_t entries) : saved_(MapRenderer::gradient()) {
    std::vector<uint8_t>& channels = MapRenderer::gradient();
    channels.clear();
    for (std::size_t i = 0; i < entries; ++i) {
      channels.insert(channels.end(), {static_cast<uint8_t>(i), static_cast<uint8_t>(2 * i),
                                       static_cast<uint8_t>(3 * i), 255});
    }
  }
  ~GradientScope() { MapRenderer::gradient() = saved_; }
  GradientScope(const GradientScope&) = delete;
  GradientScope& operator=(const GradientScope&) = delete;

 private:
  std::vector<uint8_t> saved_;
};

struct BuiltMesh {
  RenderQueue queue;
  float minimum = 100000.0f;
  float maximum = -100000.0f;
};

std::unique_ptr<BuiltMesh> boxMesh(int cells, std::optional<MercatorBox> exclusion = std::nullopt,
                                   bool shaded = false, std::optional<float> height = 0.0f) {
  auto mesh = std::make_unique<BuiltMesh>();
  TerrainRenderer::buildBoxMesh(nullptr, mesh->queue, makeBox(0, 0, 4096, 4096), 7, shaded, cells,
                                exclusion, mesh->minimum, mesh->maximum, height, false);
  return mesh;
}

TEST(TerrainTileTest, SidesKeysAndParents) {
  EXPECT_EQ(terrainTileSide(1), int64_t{1} << 25);
  EXPECT_EQ(terrainTileSide(15), 2048);
  EXPECT_EQ(terrainTileSide(26), 1);
  EXPECT_EQ(terrainTileSide(27), 0);
  EXPECT_EQ(terrainTileSide(-6), 0);

  // Columns and rows have 29 bits each: column 1,024 keeps its own key.
  std::set<TerrainTileKey> keys;
  for (const int64_t column : {int64_t{0}, int64_t{1}, int64_t{1023}, int64_t{1024}, int64_t{2048},
                               (int64_t{1} << 25) - 1}) {
    const TerrainTileKey key = terrainTileKey(16, column, 3);
    EXPECT_EQ(terrainTileColumn(key), column);
    EXPECT_EQ(terrainTileRow(key), 3);
    EXPECT_EQ(terrainTileLevel(key), 16);
    EXPECT_TRUE(keys.insert(key).second) << column;
  }
  EXPECT_NE(terrainTileKey(16, 1024, 0), terrainTileKey(16, 0, 1));

  TerrainTileRef tile;
  tile.key = terrainTileKey(15, 5, 7);
  TerrainTileRef parent;
  ASSERT_TRUE(tile.parent(parent));
  EXPECT_EQ(parent.key, terrainTileKey(14, 2, 3));
  EXPECT_EQ(parent.box.minX, 2 * 4096);
  EXPECT_EQ(parent.box.maxY, 4 * 4096);
  TerrainTileRef root;
  root.key = terrainTileKey(0, 0, 0);
  EXPECT_FALSE(root.parent(parent));
}

TEST(TerrainTileTest, TilesCoveringABoxAreListedColumnByColumn) {
  std::vector<TerrainTileRef> tiles;
  // Level 15 tiles are 2048 wide: columns 1-2, rows 0-1, both ends inclusive.
  ASSERT_TRUE(TerrainRenderer::tilesCoveringBox(makeBox(2048, 100, 4096, 2048), 15, tiles));
  ASSERT_EQ(tiles.size(), 4u);
  const int64_t expected[4][2] = {{1, 0}, {1, 1}, {2, 0}, {2, 1}};
  for (std::size_t i = 0; i < tiles.size(); ++i) {
    EXPECT_EQ(terrainTileColumn(tiles[i].key), expected[i][0]) << i;
    EXPECT_EQ(terrainTileRow(tiles[i].key), expected[i][1]) << i;
    EXPECT_EQ(tiles[i].box.minX, expected[i][0] * 2048) << i;
    EXPECT_EQ(tiles[i].box.maxX, tiles[i].box.minX + 2048) << i;
  }
  tiles.clear();
  EXPECT_FALSE(TerrainRenderer::tilesCoveringBox(makeBox(0, 0, 10, 10), -1, tiles));
  EXPECT_FALSE(TerrainRenderer::tilesCoveringBox(makeBox(0, 0, 10, 10), 27, tiles));
  EXPECT_TRUE(tiles.empty());
  // A box of a broken view lists only the tiles of the world.
  EXPECT_TRUE(TerrainRenderer::tilesCoveringBox(makeBox(INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX),
                                                3, tiles));
  EXPECT_EQ(tiles.size(), 16u);
}

TEST(TerrainTileTest, ACacheLimitBelowOneTileKeepsTheNewestTile) {
  TerrainTileCache cache(0);
  for (int column = 0; column < 3; ++column) {
    TerrainTileRef ref;
    ref.key = terrainTileKey(15, column, 0);
    auto tile = std::make_shared<TerrainRenderTile>(
        makeBox(column * 2048, 0, column * 2048 + 2048, 2048), 15);
    EXPECT_EQ(tile->key, ref.key);
    cache.put(ref.key, tile);
    EXPECT_EQ(cache.size(), 1u);
    EXPECT_NE(cache.get(ref.key, true), nullptr);
  }
  const auto kept = cache.get(terrainTileKey(15, 2, 0), false);
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(kept->builtZoom, -1);
  EXPECT_EQ(kept->estimatedBytes(), TerrainRenderTile::kRecordBytes);
}

TEST(TerrainMeshTest, ABoxMeshHasAGridOfCellsOfTwoTriangles) {
  const auto mesh = boxMesh(16);
  EXPECT_EQ(mesh->queue.vertices.size(), 289u * 5);
  EXPECT_EQ(mesh->queue.indices.size(), 512u * 3);
  ASSERT_EQ(mesh->queue.pendingFrontItems.size(), 1u);
  const PipelineItem& item = *mesh->queue.pendingFrontItems.front();
  EXPECT_EQ(item.stride, 20);
  EXPECT_EQ(item.texCoordOffset, 12u);
  EXPECT_EQ(item.colourOffset, 0u);
  EXPECT_EQ(item.count, 512 * 3);
  EXPECT_EQ(item.texture, 7u);
  EXPECT_TRUE(item.indexed);
  EXPECT_TRUE(item.textured);
  EXPECT_EQ(mesh->queue.dirty, 1);
  // The last vertex: the far corner, texture (1, 1).
  const float* last = &mesh->queue.vertices[mesh->queue.vertices.size() - 5];
  EXPECT_FLOAT_EQ(last[0], 4096.0f);
  EXPECT_FLOAT_EQ(last[1], 4096.0f);
  EXPECT_FLOAT_EQ(last[3], 1.0f);
  EXPECT_FLOAT_EQ(last[4], 1.0f);
  EXPECT_FLOAT_EQ(mesh->minimum, 0.0f);
  EXPECT_FLOAT_EQ(mesh->maximum, 0.0f);

  // Cells of 256 units: the exclusion (1024..3072) holds sample points 4..12, so the cells
  // (i, j) with i, j in 4..11 have both diagonal corners inside it.
  const auto holed = boxMesh(16, makeBox(1024, 1024, 3072, 3072));
  EXPECT_EQ(holed->queue.vertices.size(), 289u * 5);
  ASSERT_EQ(holed->queue.indices.size(), (256u - 64u) * 6);
  std::set<int> cellsLeft;
  for (std::size_t t = 0; t < holed->queue.indices.size(); t += 6) {
    cellsLeft.insert(holed->queue.indices[t]);
  }
  for (int j = 0; j < 16; ++j) {
    for (int i = 0; i < 16; ++i) {
      const bool inside = i >= 4 && i <= 11 && j >= 4 && j <= 11;
      EXPECT_EQ(cellsLeft.count(j * 17 + i) == 0, inside) << i << "," << j;
    }
  }

  // Cell counts of 0 or less are built with one cell; an empty box builds nothing.
  EXPECT_EQ(boxMesh(0)->queue.indices.size(), 6u);
  EXPECT_EQ(boxMesh(-3)->queue.vertices.size(), 4u * 5);
  RenderQueue empty;
  float minimum = 0.0f;
  float maximum = 0.0f;
  TerrainRenderer::buildBoxMesh(nullptr, empty, makeBox(5, 5, 5, 900), 1, false, 16, std::nullopt,
                                minimum, maximum, std::nullopt, false);
  EXPECT_TRUE(empty.vertices.empty());
  EXPECT_TRUE(empty.pendingFrontItems.empty());
}

TEST(TerrainMeshTest, MeshCellsFollowTheLevelDifferenceAndNeverReachZero) {
  EXPECT_EQ(TerrainRenderer::meshCells(15, 15), 16);
  EXPECT_EQ(TerrainRenderer::meshCells(13, 15), 64);
  EXPECT_EQ(TerrainRenderer::meshCells(16, 15), 8);
  EXPECT_EQ(TerrainRenderer::meshCells(14, 9), 1);
  EXPECT_EQ(TerrainRenderer::meshCells(19, 0), 1);
}

TEST(TerrainMeshTest, FlatShadedVerticesTakeTheirGradientColour) {
  const GradientScope gradient(1500);
  const auto mesh = boxMesh(4, std::nullopt, true, 400.0f);
  ASSERT_EQ(mesh->queue.vertices.size(), 25u * 9);
  const PipelineItem& item = *mesh->queue.pendingFrontItems.front();
  EXPECT_EQ(item.stride, 36);
  EXPECT_EQ(item.colourOffset, 12u);
  EXPECT_EQ(item.texCoordOffset, 28u);
  // 400 m: entry 200, (200, 400 % 256, 600 % 256).
  for (std::size_t v = 0; v < 25; ++v) {
    const float* vertex = &mesh->queue.vertices[v * 9];
    EXPECT_FLOAT_EQ(vertex[2], 400.0f);
    EXPECT_FLOAT_EQ(vertex[3], 200.0f / 255.0f) << v;
    EXPECT_FLOAT_EQ(vertex[4], 144.0f / 255.0f) << v;
    EXPECT_FLOAT_EQ(vertex[5], 88.0f / 255.0f) << v;
    EXPECT_FLOAT_EQ(vertex[6], 1.0f) << v;
  }
  EXPECT_FLOAT_EQ(mesh->minimum, 400.0f);
  EXPECT_FLOAT_EQ(mesh->maximum, 400.0f);
}

TEST(TerrainMeshTest, SlopesBrightenRisingAndDarkenFallingGround) {
  const GradientScope gradient(1500);
  ASSERT_FLOAT_EQ(TerrainRenderer::shadingStrength().load(), 2.0f);
  // A ramp of 4 m per 64 units: a = (8 / 64 / 4 + 8 / 64 / 4) / 2 = 1 / 32.
  const float previous[3] = {0.0f, 4.0f, 8.0f};
  const float rising[3] = {0.0f, 4.0f, 8.0f};
  const float a = 1.0f / 32.0f;
  auto colour = TerrainRenderer::shadeVertex(previous, rising, 2, 64.0f, false);
  // Entry 4: (4, 8, 12).
  EXPECT_FLOAT_EQ(colour[0], (2.0f * a + 1.0f) * 4.0f / 255.0f);
  EXPECT_FLOAT_EQ(colour[2], (2.0f * a + 1.0f) * 12.0f / 255.0f);
  EXPECT_FLOAT_EQ(colour[3], 1.0f);
  // The mode flag halves the slope.
  colour = TerrainRenderer::shadeVertex(previous, rising, 2, 64.0f, true);
  EXPECT_FLOAT_EQ(colour[0], (a + 1.0f) * 4.0f / 255.0f);
  const float fallingPrevious[3] = {8.0f, 4.0f, 0.0f};
  const float falling[3] = {8.0f, 4.0f, 0.0f};
  colour = TerrainRenderer::shadeVertex(fallingPrevious, falling, 2, 64.0f, false);
  // 0 m: entry 0 is black whatever the factor; read the factor off a higher row.
  EXPECT_FLOAT_EQ(colour[0], 0.0f);
  const float fallingHigh[3] = {108.0f, 104.0f, 100.0f};
  const float fallingHighPrevious[3] = {108.0f, 104.0f, 100.0f};
  colour = TerrainRenderer::shadeVertex(fallingHighPrevious, fallingHigh, 2, 64.0f, false);
  EXPECT_FLOAT_EQ(colour[0], 1.0f / (2.0f * a + 1.0f) * 50.0f / 255.0f);
  // Steep ground saturates at white rather than overflowing.
  const float cliff[3] = {0.0f, 0.0f, 3000.0f};
  colour = TerrainRenderer::shadeVertex(cliff, cliff, 2, 1.0f, false);
  EXPECT_FLOAT_EQ(colour[0], 1.0f);
}

TEST(ElevationGradientTest, HeightsIndexTheTableWithinItsRange) {
  std::vector<uint8_t> channels;
  ElevationGradient empty(channels);
  EXPECT_EQ(empty.entryForHeight(100.0f), (ElevationGradient::Entry{255, 255, 255, 255}));
  channels = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 99};
  const ElevationGradient gradient(channels);
  EXPECT_EQ(gradient.size(), 3u);
  struct Case {
    float metres;
    uint8_t first;
  };
  for (const Case& c :
       {Case{0.0f, 1}, Case{1.9f, 1}, Case{2.0f, 5}, Case{5.0f, 9}, Case{32767.0f, 9},
        Case{-32767.0f, 1}, Case{1e30f, 9}, Case{-1e30f, 1}, Case{std::nanf(""), 1}}) {
    EXPECT_EQ(gradient.entryForHeight(c.metres)[0], c.first) << c.metres;
  }
}

TEST(TerrainMeshTest, AQuadMeshIsOneStripPerColumnWithJoiningRepeats) {
  RenderQueue queue;
  float minimum = 100000.0f;
  float maximum = -100000.0f;
  const std::array<vec2<double>, 4> corners{vec2<double>(100.0, 200.0), vec2<double>(500.0, 200.0),
                                            vec2<double>(500.0, 600.0), vec2<double>(100.0, 600.0)};
  const std::array<vec2<float>, 4> uv{vec2<float>(0.0f, 1.0f), vec2<float>(1.0f, 1.0f),
                                      vec2<float>(1.0f, 0.0f), vec2<float>(0.0f, 0.0f)};
  TerrainRenderer::buildQuadMesh(nullptr, queue, corners, uv, 3, false, 4, minimum, maximum, 12.0f,
                                 false);
  ASSERT_EQ(queue.vertices.size(), 4u * 12 * 5);
  ASSERT_EQ(queue.pendingFrontItems.size(), 1u);
  const PipelineItem& item = *queue.pendingFrontItems.front();
  EXPECT_EQ(item.primitive, static_cast<GLenum>(GL_TRIANGLE_STRIP));
  EXPECT_FALSE(item.indexed);
  EXPECT_EQ(item.count, 48);
  EXPECT_TRUE(queue.indices.empty());
  // The second strip starts with a repeat of vertex (1, 0): offset 100, texture u 0.25, v 1.
  const float* second = &queue.vertices[12 * 5];
  EXPECT_FLOAT_EQ(second[0], 100.0f);
  EXPECT_FLOAT_EQ(second[1], 0.0f);
  EXPECT_FLOAT_EQ(second[2], 12.0f);
  EXPECT_FLOAT_EQ(second[3], 0.25f);
  EXPECT_FLOAT_EQ(second[4], 1.0f);
  EXPECT_EQ(std::memcmp(second, second + 5, 5 * sizeof(float)), 0);
  // Its last vertex repeats (2, 4): the far edge, v 0.
  const float* end = &queue.vertices[(2 * 12 - 1) * 5];
  EXPECT_FLOAT_EQ(end[0], 200.0f);
  EXPECT_FLOAT_EQ(end[1], 400.0f);
  EXPECT_FLOAT_EQ(end[4], 0.0f);
  EXPECT_FLOAT_EQ(minimum, 12.0f);
  EXPECT_FLOAT_EQ(maximum, 12.0f);
}

}  // namespace

// The tile choice of a frame, with projections that see everything or nothing.
namespace {

Matrix4 projectionSeeing(bool everything) {
  Matrix4 projection;
  projection.m[15] = everything ? 1.0f : -1.0f;
  return projection;
}

VXViewState tileView(float zoom, const MercatorBox& detailed, const MercatorBox& own) {
  VXViewState view;
  view.zoom = zoom;
  view.centerX = 16777216.0;
  view.centerY = 16777216.0;
  view.visibleAreas[3] = detailed;
  view.visibleAreas[0] = own;
  return view;
}

std::set<int> levelsOf(const std::vector<TerrainTileRef>& tiles) {
  std::set<int> levels;
  for (const TerrainTileRef& ref : tiles) {
    levels.insert(terrainTileLevel(ref.key));
  }
  return levels;
}

// A box whose 1.2-times growth stays inside [x0, x0 + width) and [y0, y0 + width).
MercatorBox innerBox(int32_t x0, int32_t y0, int32_t width) {
  const int32_t margin = width / 10;
  return makeBox(x0 + margin, y0 + margin, x0 + width - margin - 1, y0 + width - margin - 1);
}

TEST(TerrainVisibleTilesTest, TheTwoListsTakeTheirLevelsAndParentsOnce) {
  TerrainRenderer terrain(nullptr, nullptr, nullptr, nullptr, 1 << 20);
  const Matrix4 all = projectionSeeing(true);
  std::vector<TerrainTileRef> out;
  std::vector<TerrainTileRef> visible;

  // Zoom 12: the view's own list is of level 13; two level-13 neighbours (8192 units each)
  // in one level-12 parent add that parent once.
  const int32_t base = 16777216;
  terrain.collectVisibleTiles(tileView(12.5f, MercatorBox{}, innerBox(base, base, 16384)), &all,
                              &all, out, visible);
  EXPECT_TRUE(out.empty());
  ASSERT_EQ(visible.size(), 1u);
  EXPECT_EQ(visible[0].key, terrainTileKey(12, base / 16384, base / 16384));

  // Zoom 16: the detailed list is of level 16 and the own list adds nothing already listed.
  const MercatorBox box = innerBox(base, base, 2048);
  terrain.collectVisibleTiles(tileView(16.0f, box, box), &all, &all, out, visible);
  EXPECT_EQ(levelsOf(out), std::set<int>{16});
  EXPECT_EQ(out.size(), 4u);
  EXPECT_EQ(visible.size(), out.size());

  // Zoom 13: detailed tiles of level 14; the own list's level-13 tiles add their level-12
  // parent once, however many share it.
  terrain.collectVisibleTiles(tileView(13.9f, box, innerBox(base, base, 16384)), &all, &all, out,
                              visible);
  EXPECT_EQ(levelsOf(out), std::set<int>{14});
  EXPECT_EQ(levelsOf(visible), (std::set<int>{12, 14}));
  EXPECT_EQ(visible.size(), out.size() + 1);
  EXPECT_EQ(terrain.culledTiles(), 0);

  // A projection that sees nothing culls every tile; a view without a zoom lists nothing.
  const Matrix4 none = projectionSeeing(false);
  terrain.collectVisibleTiles(tileView(16.0f, box, box), &none, &none, out, visible);
  EXPECT_TRUE(visible.empty());
  EXPECT_EQ(terrain.culledTiles(), 8);
  terrain.collectVisibleTiles(tileView(std::nanf(""), box, box), &all, &all, out, visible);
  EXPECT_TRUE(visible.empty());
  VXViewState lost = tileView(16.0f, box, box);
  lost.centerX = std::numeric_limits<double>::infinity();
  terrain.collectVisibleTiles(lost, &all, &all, out, visible);
  EXPECT_TRUE(visible.empty());
}

TEST(TerrainVisibleTilesTest, TheBoundsCacheIsEmptiedPastItsLimit) {
  TerrainRenderer terrain(nullptr, nullptr, nullptr, nullptr, 1 << 20);
  const Matrix4 all = projectionSeeing(true);
  std::vector<TerrainTileRef> out;
  std::vector<TerrainTileRef> visible;
  // 96 × 96 tiles of level 19 (128 units): below the limit, all kept.
  const int32_t base = 16777216;
  terrain.collectVisibleTiles(tileView(19.0f, innerBox(base, base, 12800), MercatorBox{}), &all,
                              &all, out, visible);
  ASSERT_EQ(out.size(), 9216u);
  EXPECT_EQ(terrain.elevationBoundsCount(), 9216u);
  // As many others: the cache is emptied when it holds 10,001 and refilled by the rest.
  terrain.collectVisibleTiles(tileView(19.0f, innerBox(base + 12800, base, 12800), MercatorBox{}),
                              &all, &all, out, visible);
  EXPECT_EQ(terrain.elevationBoundsCount(), 9216u - 785u);
}

// The elevation tile (512, 512) of level 1, whose corner is the world's centre.
constexpr int32_t kCentreTile = 512;
constexpr int32_t kWorldCentre = 16777216;

TEST(TerrainVisibleTilesTest, GroundBelowSeaLevelCachesBoundsOfZero) {
  namespace fixture = elevation_fixture;
  ScratchFolder scratch;
  // -100 m over the centre tile, 400 m over its eastern neighbour.
  ASSERT_TRUE(fixture::writeTile(scratch.path(), kCentreTile, kCentreTile, fixture::level(-25)));
  ASSERT_TRUE(fixture::writeTile(scratch.path(), kCentreTile + 1, kCentreTile, fixture::plateau()));
  VXInitParameters parameters;
  parameters.dataPaths[0] = scratch / "data";
  MapVersionRegistry registry;
  MapAccess access(parameters, 0, registry);
  access.elevationManager().init(scratch.path(), nullptr);
  ASSERT_FLOAT_EQ(access.elevationManager().getElevation(kWorldCentre + 100.0, kWorldCentre + 100.0,
                                                         1, 255, false),
                  -100.0f);
  TerrainRenderer terrain(nullptr, &access, nullptr, nullptr, 1 << 20);
  const Matrix4 all = projectionSeeing(true);
  std::vector<TerrainTileRef> out;
  std::vector<TerrainTileRef> visible;
  for (const auto& [tile, bound] : {std::pair{kCentreTile, 0u}, std::pair{kCentreTile + 1, 400u}}) {
    const MercatorBox box = innerBox(tile * 32768 + 8192, kWorldCentre + 8192, 2048);
    terrain.collectVisibleTiles(tileView(16.0f, box, box), &all, &all, out, visible);
    ASSERT_FALSE(visible.empty());
    for (const TerrainTileRef& ref : visible) {
      const auto bounds = terrain.cachedElevationBounds(ref.key);
      ASSERT_TRUE(bounds.has_value());
      EXPECT_EQ(*bounds, std::make_pair(bound, bound)) << tile;
    }
  }
}

}  // namespace

// Ranges and projections of points standing on the terrain.
namespace {

TEST(TerrainMeshTest, ElevationRangesNeedABoxAndSamples) {
  float minimum = 5.0f;
  float maximum = 5.0f;
  EXPECT_FALSE(
      TerrainRenderer::elevationRange(nullptr, makeBox(0, 0, 4096, 4096), 0, minimum, maximum));
  EXPECT_FALSE(
      TerrainRenderer::elevationRange(nullptr, makeBox(10, 0, 10, 4096), 16, minimum, maximum));
  EXPECT_FLOAT_EQ(minimum, 5.0f);
  // Without elevation data the ground is at sea level.
  EXPECT_TRUE(
      TerrainRenderer::elevationRange(nullptr, makeBox(0, 0, 4096, 4096), 16, minimum, maximum));
  EXPECT_FLOAT_EQ(minimum, 0.0f);
  EXPECT_FLOAT_EQ(maximum, 0.0f);
}

// d = 1 at rows and columns 1 to 60: 4 × min(r, 60) × min(c, 60) metres at row r, column c, so
// that the highest sample of a box in that corner is its far corner in both directions.
elevation_fixture::Deltas productTile() {
  elevation_fixture::Deltas deltas = elevation_fixture::flat();
  for (int r = 1; r <= 60; ++r) {
    for (int c = 1; c <= 60; ++c) {
      deltas[static_cast<std::size_t>(r) * elevation_fixture::kSide + c] = 1;
    }
  }
  return deltas;
}

TEST(TerrainMeshTest, ARangeOfCount16SamplesBothEndsOfBothSides) {
  ScratchFolder scratch;
  ASSERT_TRUE(
      elevation_fixture::writeTile(scratch.path(), kCentreTile, kCentreTile, productTile()));
  ElevationManager elevations;
  elevations.init(scratch.path(), nullptr);
  // Samples 10 to 42 of both sides, 2 samples (128 units) a step: 17 × 17 points.
  const int32_t first = kWorldCentre + 10 * 64;
  float minimum = 0.0f;
  float maximum = 0.0f;
  ASSERT_TRUE(TerrainRenderer::elevationRange(
      &elevations, makeBox(first, first, first + 2048, first + 2048), 16, minimum, maximum));
  EXPECT_FLOAT_EQ(minimum, 4.0f * 10 * 10);
  // The far corner, sample (16, 16): a 16 × 16 grid would stop at 4 × 40 × 40.
  EXPECT_FLOAT_EQ(maximum, 4.0f * 42 * 42);
}

TEST(TerrainMeshTest, ProjectionsAnswerWhetherPointsLieWithinTheWidenedViewport) {
  // Identity matrices: window x = (x + 1) × 50 over a viewport of 100.
  MatrixStack& matrices = ShaderLibrary::instance().matrices();
  matrices.reset();
  VXViewState view;
  view.viewportWidth = 100;
  view.viewportHeight = 100;
  vec2<float> screen;
  EXPECT_TRUE(TerrainRenderer::projectWithElevation(view, 0.0f, 0.0f, 0.0f, screen, 0.0f));
  EXPECT_FLOAT_EQ(screen.x, 50.0f);
  EXPECT_FLOAT_EQ(screen.y, 50.0f);
  // A margin of 5 reaches window 105 and −5: NDC 1.1 and −1.1.
  EXPECT_TRUE(TerrainRenderer::projectWithElevation(view, 1.09f, 0.0f, 0.0f, screen, 5.0f));
  EXPECT_FALSE(TerrainRenderer::projectWithElevation(view, 1.11f, 0.0f, 0.0f, screen, 5.0f));
  EXPECT_TRUE(TerrainRenderer::projectWithElevation(view, 0.0f, -1.09f, 0.0f, screen, 5.0f));
  EXPECT_FALSE(TerrainRenderer::projectWithElevation(view, 0.0f, -1.11f, 0.0f, screen, 5.0f));

  float width = 0.0f;
  float height = 0.0f;
  EXPECT_TRUE(TerrainRenderer::projectedExtent(view, {-0.5f, 0.5f, 0.0f}, {0.5f, -0.1f, 0.0f},
                                               width, height, 5.0f));
  EXPECT_FLOAT_EQ(width, 50.0f);
  EXPECT_FLOAT_EQ(height, 30.0f);
  EXPECT_TRUE(TerrainRenderer::projectedExtent(view, {-1.09f, 0.0f, 0.0f}, {1.09f, 0.0f, 0.0f},
                                               width, height, 5.0f));
  EXPECT_FALSE(TerrainRenderer::projectedExtent(view, {-1.11f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f},
                                                width, height, 5.0f));
  EXPECT_FALSE(TerrainRenderer::projectedExtent(view, {0.0f, 0.0f, 0.0f}, {0.0f, 1.11f, 0.0f},
                                                width, height, 5.0f));
}

}  // namespace
