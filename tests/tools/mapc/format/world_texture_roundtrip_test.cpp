/*
 * Builds world texture atlases and globe layer files with the mapc writers, writes them into
 * scratch folders, and reads them back through the renderer's WorldTextures and EarthSphere. Land
 * is painted from Monaco's box and, in some calls, from a land function over longitude and
 * latitude. Texels are 2 bits each, four to a byte, with the leftmost texel in the low bits, and a
 * value of 1 means land, which is how landPixels and landAt read them.
 */
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <utility>
#include <string>
#include <vector>

#include "shared/vxcc/base/codecs/InflateBuffer.h"
#include "shared/vxcc/render/world/EarthSphere.h"
#include "shared/vxcc/render/world/WorldTextures.h"
#include "tests/shared/vxcc/base/ScratchFolder.h"
#include "tools/mapc/compile/MapCompiler.h"
#include "tools/mapc/format/WorldTextureAtlas.h"
#include "tools/mapc/format/WorldTextureTiles.h"

namespace {

// West, south, east and north in degrees.
const mapc::LonLatBox kMonaco{7.349, 43.71, 7.491, 43.77};

uint32_t firstOffset(const std::string& file) {
  // The last byte is widened to uint32_t before the shift by 24, because a byte of 128 or more
  // shifted as an int would overflow.
  return static_cast<uint8_t>(file[0]) | static_cast<uint8_t>(file[1]) << 8 |
         static_cast<uint8_t>(file[2]) << 16 | static_cast<uint32_t>(static_cast<uint8_t>(file[3])) << 24;
}

int landPixels(const std::vector<uint8_t>& payload) {
  int land = 0;
  for (const uint8_t byte : payload) {
    // Each byte holds four 2-bit texels.
    for (int shift = 0; shift < 8; shift += 2) {
      land += ((byte >> shift) & 3) == 1 ? 1 : 0;
    }
  }
  return land;
}

TEST(WorldTextureRoundTripTest, TheRendererReadsTheWrittenAtlases) {
  const TileBox land =
      mapc::mercatorBoxOf(kMonaco.west, kMonaco.south, kMonaco.east, kMonaco.north);
  ScratchFolder scratch;
  const struct {
    int32_t layer;
    uint32_t offsets;
  } atlases[] = {{-1, 16}, {0, 64}, {1, 256}};
  for (const auto& atlas : atlases) {
    const std::string file = mapc::worldTextureAtlas(atlas.layer, land);
    ASSERT_FALSE(file.empty());
    // The tiles start right after a table of one offset per tile.
    EXPECT_EQ(firstOffset(file), atlas.offsets * 4) << atlas.layer;
    writeWholeFile(scratch / ("worldL" + std::to_string(atlas.layer) + ".tex"), file);
  }
  WorldTextureFolders folders;
  folders.resourceFolder = scratch.path();
  WorldTextures world(folders, 8, 1u << 20, {0x0000FF, 0x00FF00, 0, 0});
  EXPECT_EQ(world.atlasCount(), 3u);
  // Tile (2, 3) of layer 0 is entry 10, and reads as the writer painted it.
  const auto tile = world.loadTileFile({0, 2, 3});
  ASSERT_NE(tile, nullptr);
  const std::string painted = mapc::landTexturePayload({0, 2, 3}, land);
  EXPECT_EQ(std::string(tile->payload.begin(), tile->payload.end()), painted);
  // Monaco's layer-1 tile holds a few land pixels; the world is water elsewhere.
  const TileBox box = land;
  const auto monaco = world.loadTileFile(
      {1, static_cast<uint16_t>(box.y0 / 2097152 + 1), static_cast<uint16_t>(box.x0 / 2097152 + 1)});
  ASSERT_NE(monaco, nullptr);
  EXPECT_GT(landPixels(monaco->payload), 0);
  // The land box is shrunk by a pixel and a half on each side, so Monaco covers only a handful of
  // pixels.
  EXPECT_LT(landPixels(monaco->payload), 20);
  const auto sea = world.loadTileFile({1, 1, 1});
  ASSERT_NE(sea, nullptr);
  EXPECT_EQ(landPixels(sea->payload), 0);
}

// A world whose land is all that lies north of 40 degrees and east of Greenwich.
void landNorthEast(double latitude, const std::vector<double>& longitudes,
                   std::vector<uint8_t>& land) {
  // Each call covers one texel row: a single latitude and one longitude per column.
  land.assign(longitudes.size(), 0);
  for (std::size_t index = 0; index < longitudes.size(); ++index) {
    land[index] = latitude > 40.0 && longitudes[index] > 0.0 ? 1 : 0;
  }
}

template <typename Texels>
bool landAt(const Texels& texels, int width, int x, int y) {
  // Four texels to a byte; x % 4 picks the 2-bit field, lowest for the leftmost.
  const auto byte = static_cast<uint8_t>(texels[static_cast<std::size_t>(y * width + x) / 4]);
  return ((byte >> (2 * (x % 4))) & 3) == 1;
}

TEST(WorldTextureRoundTripTest, TheWorldsLandIsPaintedBesideTheExtractsBox) {
  const TileBox monaco =
      mapc::mercatorBoxOf(kMonaco.west, kMonaco.south, kMonaco.east, kMonaco.north);
  // Layer 0 tiles are 45 degrees wide; row 4 reaches from latitude 41 to the equator.
  const std::string east = mapc::landTexturePayload({0, 4, 5}, monaco, landNorthEast);
  EXPECT_TRUE(landAt(east, 512, 10, 0)) << "north of 40 degrees, east of Greenwich";
  // Texel row 100 of 512 lies well below the row's top at 41 degrees, south of 40.
  EXPECT_FALSE(landAt(east, 512, 10, 100)) << "south of 40 degrees";
  const std::string west = mapc::landTexturePayload({0, 4, 4}, monaco, landNorthEast);
  EXPECT_FALSE(landAt(west, 512, 500, 0)) << "west of Greenwich";
  // Monaco's box stays land in a world without land there.
  const TileBox far = mapc::mercatorBoxOf(-10.0, 20.0, -5.0, 25.0);
  // The land function paints nothing west of Greenwich, so only the far box adds land to tile (4,
  // 4), the same as with no land function at all.
  const std::string boxOnly = mapc::landTexturePayload({0, 4, 4}, far, landNorthEast);
  const std::string noWorld = mapc::landTexturePayload({0, 4, 4}, far);
  EXPECT_EQ(boxOnly, noWorld);
  EXPECT_GT(landPixels({noWorld.begin(), noWorld.end()}), 0);

  // The globe's whole-earth layer: 512 x 256 texels of 0.7 degrees.
  ScratchFolder scratch;
  writeWholeFile(scratch / "globeL0.tex", mapc::globeLayerFile(0, kMonaco, landNorthEast));
  writeWholeFile(scratch / "globeL1.tex", mapc::globeLayerFile(1, kMonaco, landNorthEast));
  const EarthSphere globe(640, 960, scratch.path(), scratch.path(), {0x0000FF, 0x00FF00, 0xFFFFFF});
  const auto whole = globe.loadTile(1, 1, 0);
  ASSERT_NE(whole, nullptr);
  const auto texel = [](double longitude, double latitude) {
    // The whole-earth tile spans 360 degrees over 512 columns and 180 over 256 rows from the
    // north; for example, (10, 50) maps to column 270 and row 56.
    return std::pair{static_cast<int>((longitude + 180.0) / 360.0 * 512),
                     static_cast<int>((90.0 - latitude) / 180.0 * 256)};
  };
  const struct {
    double longitude;
    double latitude;
    bool land;
  } points[] = {{10.0, 50.0, true}, {10.0, 30.0, false}, {-10.0, 50.0, false}, {170.0, 80.0, true}};
  for (const auto& point : points) {
    const auto [x, y] = texel(point.longitude, point.latitude);
    EXPECT_EQ(landAt(whole->indexData, 512, x, y), point.land)
        << point.longitude << " " << point.latitude;
  }
}

TEST(WorldTextureRoundTripTest, TheGlobeReadsTheWrittenLayers) {
  ScratchFolder scratch;
  for (int32_t layer = 0; layer <= 1; ++layer) {
    writeWholeFile(scratch / ("globeL" + std::to_string(layer) + ".tex"),
                   mapc::globeLayerFile(layer, kMonaco));
  }
  const EarthSphere globe(640, 960, scratch.path(), scratch.path(), {0x0000FF, 0x00FF00, 0xFFFFFF});
  // Layer 1 has 2 rows of 4 tiles, each 90 by 90 degrees at 512 texels a side, so 65,536 bytes at
  // four texels a byte.
  ASSERT_EQ(globe.layerFile(0).tileCount(), 1u);
  ASSERT_EQ(globe.layerFile(1).tileCount(), 8u);
  const auto whole = globe.loadTile(1, 1, 0);
  ASSERT_NE(whole, nullptr);
  EXPECT_EQ(whole->width, 512);
  EXPECT_EQ(whole->height, 256);
  EXPECT_EQ(whole->texels.size(), 512u * 256u);
  int land = 0;
  for (int row = 1; row <= 2; ++row) {
    for (int column = 1; column <= 4; ++column) {
      const auto tile = globe.loadTile(row, column, 1);
      ASSERT_NE(tile, nullptr) << row << " " << column;
      EXPECT_EQ(tile->height, 512);
      EXPECT_EQ(tile->indexData.size(), 65536u);
      // Monaco is smaller than a texel of the globe: the earth is water.
      land += landPixels(tile->indexData);
    }
  }
  EXPECT_EQ(land, 0);
  // Land is painted where texel centres fall inside the box: a box of 10 by 10 degrees in
  // the northern half and the third quarter of longitude, rows from the north.
  ScratchFolder wide;
  // The box lies in the northern row and in column 3, which covers 0 to 90 degrees east.
  writeWholeFile(wide / "globeL1.tex", mapc::globeLayerFile(1, {5.0, 60.0, 15.0, 70.0}));
  const EarthSphere wider(640, 960, wide.path(), wide.path(), {0x0000FF, 0x00FF00, 0xFFFFFF});
  for (int row = 1; row <= 2; ++row) {
    for (int column = 1; column <= 4; ++column) {
      const auto tile = wider.loadTile(row, column, 1);
      ASSERT_NE(tile, nullptr);
      const int texels = landPixels(tile->indexData);
      if (row == 1 && column == 3) {
        // 10 degrees are 512 / 90 x 10 texels each way, about 57.
        EXPECT_NEAR(texels, 57 * 57, 2 * 57 + 1);
        // Latitude 65 lies in texel row (90 - 65) / 90 x 512 = 142, longitude 10 in column 57.
        const std::size_t texel = 142 * 512 + 57;
        EXPECT_EQ((tile->indexData[texel / 4] >> (2 * (texel % 4))) & 3, 1);
      } else {
        EXPECT_EQ(texels, 0) << row << " " << column;
      }
    }
  }
  // Layer 1 has no row 3 or column 5, and layer 0 has only its single tile, so these requests
  // return nothing.
  EXPECT_EQ(globe.loadTile(3, 1, 1), nullptr);
  EXPECT_EQ(globe.loadTile(1, 5, 1), nullptr);
  EXPECT_EQ(globe.loadTile(1, 2, 0), nullptr);
}

TEST(WorldTextureRoundTripTest, TheGlowFadesFromTheRimToTheEdge) {
  const std::string glow = mapc::globeGlowPixels(256);
  // 256 by 256 pixels, four bytes each, with alpha as the fourth byte.
  ASSERT_EQ(glow.size(), 256u * 256u * 4u);
  const auto alpha = [&](int x, int y) {
    return static_cast<uint8_t>(glow[(static_cast<std::size_t>(y) * 256 + x) * 4 + 3]);
  };
  EXPECT_EQ(alpha(128, 128), 255);
  EXPECT_EQ(alpha(0, 0), 0);
  EXPECT_LT(alpha(0, 128), 10);
  // 115 pixels out from the centre lies on the glow's fading rim, which is partly transparent.
  const uint8_t ring = alpha(128 + 115, 128);
  EXPECT_GT(ring, 0);
  EXPECT_LT(ring, 255);
}

}  // namespace
