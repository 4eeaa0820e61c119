#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "shared/vxcc/base/files/FileUtils.h"
#include "shared/vxcc/render/world/WorldTextureCache.h"
#include "shared/vxcc/render/world/WorldTextureKey.h"
#include "shared/vxcc/render/world/WorldTextureTile.h"
#include "shared/vxcc/render/world/WorldTextures.h"
#include "tests/shared/vxcc/base/ScratchFolder.h"
#include "tools/standin/GzipWriter.h"

namespace {

const std::array<uint32_t, 4> kColours{0xA3CCE9, 0xF4F1EA, 0xAACF99, 0xF2F7FA};

std::string payloadOf(uint8_t fill) {
  return std::string(kWorldTexturePayloadBytes, static_cast<char>(fill));
}

void appendLittleEndian32(std::string& bytes, uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) {
    bytes.push_back(static_cast<char>((value >> shift) & 0xFF));
  }
}

// An atlas of n x n tiles; tile e is filled with the byte fill(e).
std::string atlasOf(int perSide, uint8_t (*fill)(int entry)) {
  std::vector<std::string> tiles;
  for (int entry = 0; entry < perSide * perSide; ++entry) {
    tiles.push_back(standin::zlibCompress(payloadOf(fill(entry))));
  }
  std::string file;
  auto offset = static_cast<uint32_t>(tiles.size() * 4);
  for (const std::string& tile : tiles) {
    appendLittleEndian32(file, offset);
    offset += static_cast<uint32_t>(tile.size());
  }
  for (const std::string& tile : tiles) {
    file += tile;
  }
  return file;
}

uint8_t entryByte(int entry) {
  return static_cast<uint8_t>(entry);
}

WorldTextureKey key(int row, int column, int layer) {
  return {layer, static_cast<uint16_t>(row), static_cast<uint16_t>(column)};
}

TEST(WorldTextureKeyTest, ParentsHashesAndOrder) {
  EXPECT_EQ(key(3, 5, 4).parent(), key(2, 3, 3));
  EXPECT_EQ(key(1, 1, 0).parent(), key(1, 1, -1));
  EXPECT_EQ(WorldTextureKeyHash{}(key(2, 3, 1)), (2u << 18) | (3u << 4) | 1u);
  // Layer first, then row, then column: the coarse tiles load first.
  EXPECT_LT(key(9, 9, 0), key(1, 1, 1));
  EXPECT_LT(key(1, 9, 2), key(2, 1, 2));
  EXPECT_EQ(worldTextureTilesPerSide(-1), 4);
  EXPECT_EQ(worldTextureTilesPerSide(0), 8);
  EXPECT_EQ(worldTextureTilesPerSide(1), 16);
  EXPECT_EQ(worldTextureTileSide(0), 4194304.0);
  EXPECT_EQ(worldTextureTileSide(2), 1048576.0);
}

TEST(WorldTexturesTest, LevelsFollowTheModesThresholds) {
  const struct {
    WorldTextureMode mode;
    int32_t maxLevel;
    float zoom;
    int32_t level;
  } cases[] = {
      {WorldTextureMode::LowRes, 8, 5.19f, 1},  {WorldTextureMode::LowRes, 8, 5.2f, 2},
      {WorldTextureMode::LowRes, 8, 0.0f, 0},   {WorldTextureMode::LowRes, 8, 3.99f, 0},
      {WorldTextureMode::HighRes, 8, 3.95f, 1}, {WorldTextureMode::HighRes, 8, 3.94f, 0},
      {WorldTextureMode::LowRes, 6, 30.0f, 6},  {WorldTextureMode::LowRes, 12, 30.0f, 12},
      {WorldTextureMode::LowRes, 2, 30.0f, 2},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(WorldTextures::levelForZoom(c.mode, c.maxLevel, c.zoom), c.level)
        << c.maxLevel << " " << c.zoom;
  }
}

TEST(WorldTextureTileTest, PayloadsPaintFourPixelsAByteLowestFirst) {
  std::vector<uint16_t> pixels;
  std::vector<uint8_t> payload(kWorldTexturePayloadBytes, 0xE4);
  ASSERT_TRUE(paintWorldTexturePayload(payload, kColours, pixels));
  ASSERT_EQ(pixels.size(), 512u * 512u);
  for (int pixel = 0; pixel < 4; ++pixel) {
    EXPECT_EQ(pixels[static_cast<std::size_t>(pixel)], rgb565Texel(kColours[pixel])) << pixel;
  }
  EXPECT_EQ(rgb565Texel(0xFF0000), 0xF800);
  EXPECT_EQ(rgb565Texel(0x00FF00), 0x07E0);
  EXPECT_EQ(rgb565Texel(0x0000FF), 0x001F);
  // Only the low 24 bits are a colour.
  EXPECT_EQ(rgb565Texel(0xFF0000FF), 0x001F);
}

TEST(WorldTextureTileTest, OnlyAWholePayloadDecodes) {
  const struct {
    const char* what;
    std::string bytes;
    bool decodes;
  } cases[] = {
      {"whole", standin::zlibCompress(payloadOf(0x1B)), true},
      {"short", standin::zlibCompress(std::string(65535, '\0')), false},
      {"long", standin::zlibCompress(std::string(65537, '\0')), false},
      {"very long", standin::zlibCompress(std::string(16 << 20, '\0')), false},
      {"empty payload", standin::zlibCompress(""), false},
      {"no bytes", "", false},
      {"not zlib", "not a zlib stream at all", false},
      {"cut", standin::zlibCompress(payloadOf(0x1B)).substr(0, 40), false},
  };
  for (const auto& c : cases) {
    const auto image = decodeWorldTextureTile(reinterpret_cast<const uint8_t*>(c.bytes.data()),
                                              c.bytes.size(), kColours);
    EXPECT_EQ(image != nullptr, c.decodes) << c.what;
    if (image != nullptr) {
      EXPECT_EQ(image->payload.size(), kWorldTexturePayloadBytes);
      EXPECT_EQ(image->pixels.size(), 512u * 512u);
      EXPECT_EQ(image->colours, kColours);
    }
  }
}

TEST(WorldTextureCacheTest, TrimEvictsTheLeastRecentlyUsedAndNeverOneInUse) {
  std::vector<WorldTextureKey> deleted;
  WorldTextureCache cache(2 * WorldTextureCache::kEntryBytes,
                          [&](WorldTexture& texture) { deleted.push_back(texture.key); });
  for (int column = 1; column <= 2; ++column) {
    cache.insert(WorldTexture{key(1, column, 0), 0, {}});
    cache.release(key(1, column, 0));
  }
  EXPECT_EQ(cache.byteCount(), 2 * WorldTextureCache::kEntryBytes);
  // Column 1 is in use and column 2 the most recent: the third insert evicts none of them
  // but has nothing else to evict, then the release of column 1 makes it the newest.
  ASSERT_NE(cache.acquire(key(1, 1, 0)), nullptr);
  cache.insert(WorldTexture{key(1, 3, 0), 0, {}});
  cache.release(key(1, 3, 0));
  EXPECT_EQ(deleted, std::vector<WorldTextureKey>{key(1, 2, 0)});
  EXPECT_TRUE(cache.contains(key(1, 1, 0)));
  cache.release(key(1, 1, 0));
  cache.touch(key(1, 3, 0));
  cache.insert(WorldTexture{key(1, 4, 0), 0, {}});
  cache.release(key(1, 4, 0));
  EXPECT_EQ(deleted.back(), key(1, 1, 0));
  EXPECT_EQ(cache.size(), 2u);

  // A key already present keeps its texture: the newcomer goes.
  cache.insert(WorldTexture{key(1, 4, 0), 7, {}});
  cache.release(key(1, 4, 0));
  EXPECT_EQ(deleted.back(), key(1, 4, 0));
  EXPECT_EQ(cache.find(key(1, 4, 0))->texture, 0u);

  // Clearing deletes the idle entries at once and one in use at its release.
  ASSERT_NE(cache.acquire(key(1, 3, 0)), nullptr);
  deleted.clear();
  cache.clear();
  EXPECT_EQ(deleted, std::vector<WorldTextureKey>{key(1, 4, 0)});
  EXPECT_EQ(cache.size(), 0u);
  EXPECT_EQ(cache.byteCount(), 0u);
  cache.release(key(1, 3, 0));
  EXPECT_EQ(deleted.back(), key(1, 3, 0));
}

// Atlases of layers -1 and 0 in a resource folder, single tiles of layer 2 in the root's
// textures folder.
struct WorldFixture {
  ScratchFolder scratch;
  WorldTextureFolders folders;

  WorldFixture() {
    writeWholeFile(scratch / "worldL-1.tex", atlasOf(4, entryByte));
    writeWholeFile(scratch / "worldL0.tex", atlasOf(8, entryByte));
    folders.resourceFolder = scratch.path() + "/";
    folders.rootTexturesFolder = scratch.path() + "/root/";
    makeTile(key(1, 1, 2), 0x55);
  }

  void makeTile(const WorldTextureKey& tile, uint8_t fill) {
    const std::string path = folders.rootTexturesFolder + worldTextureTileName(tile);
    makeDirRecursive(path.substr(0, path.rfind('/')));
    writeWholeFile(path, standin::zlibCompress(payloadOf(fill)));
  }
};

TEST(WorldTexturesTest, AtlasesAreReadUpToTheFirstMissingOrMalformedOne) {
  WorldFixture fixture;
  const WorldTextures world(fixture.folders, 8, 1u << 20, kColours);
  EXPECT_EQ(world.atlasCount(), 2u);
  // An atlas whose table does not fit ends the list like a missing one.
  writeWholeFile(fixture.scratch / "worldL0.tex", std::string(100, '\0'));
  const WorldTextures broken(fixture.folders, 8, 1u << 20, kColours);
  EXPECT_EQ(broken.atlasCount(), 1u);
  // maxLevel 1 opens only the atlas of layer -1.
  const WorldTextures low(fixture.folders, 1, 1u << 20, kColours);
  EXPECT_EQ(low.atlasCount(), 1u);
}

TEST(WorldTexturesTest, TilesComeFromAtlasesThenSingleFiles) {
  WorldFixture fixture;
  WorldTextures world(fixture.folders, 8, 1u << 20, kColours);
  // Tile (2, 3) of layer 0 is entry 10.
  const auto atlasTile = world.loadTileFile(key(2, 3, 0));
  ASSERT_NE(atlasTile, nullptr);
  EXPECT_EQ(atlasTile->payload.front(), 10);
  const auto single = world.loadTileFile(key(1, 1, 2));
  ASSERT_NE(single, nullptr);
  EXPECT_EQ(single->payload.front(), 0x55);
  EXPECT_TRUE(world.openLocalTile(key(5, 5, 0)));
  EXPECT_TRUE(world.openLocalTile(key(1, 1, 2)));
  EXPECT_FALSE(world.openLocalTile(key(1, 2, 2)));
  EXPECT_EQ(world.loadTileFile(key(1, 2, 2)), nullptr);
  // Outside the atlas's grid.
  EXPECT_EQ(world.loadTileFile(key(9, 1, 0)), nullptr);
  // A single tile that does not inflate to a payload is missing.
  fixture.makeTile(key(1, 3, 2), 0);
  writeWholeFile(fixture.folders.rootTexturesFolder + worldTextureTileName(key(1, 3, 2)),
                 standin::zlibCompress(std::string(100, '\0')));
  EXPECT_EQ(world.loadTileFile(key(1, 3, 2)), nullptr);
  writeWholeFile(fixture.folders.rootTexturesFolder + worldTextureTileName(key(1, 3, 2)), "");
  EXPECT_EQ(world.loadTileFile(key(1, 3, 2)), nullptr);
}

TEST(WorldTexturesTest, AViewRequestsItsTilesWrappingWestOfTheWorld) {
  WorldFixture fixture;
  WorldTextures world(fixture.folders, 8, 1u << 20, kColours);
  // Nothing is selected before the view size is known.
  EXPECT_FALSE(world.requestTile({-100000.0f, 0.0f, 100000.0f, 1000.0f}, 4.5f));
  world.setViewSize(640, 960, 1.0f);
  // Zoom 4.5 is level 1: layer 0, both columns beside x = 0.
  EXPECT_TRUE(world.requestTile({-100000.0f, 0.0f, 100000.0f, 1000.0f}, 4.5f));
  const std::set<WorldTextureKey> expected{key(1, 1, 0), key(1, 8, 0)};
  EXPECT_EQ(world.requestSet(), expected);
  EXPECT_EQ(world.popRequest(), key(1, 1, 0));
  EXPECT_EQ(world.popRequest(), key(1, 8, 0));
  EXPECT_EQ(world.popRequest(), std::nullopt);
  // An empty box and one north of the world select nothing.
  EXPECT_FALSE(world.requestTile({10.0f, 10.0f, 0.0f, 0.0f}, 4.5f));
  EXPECT_FALSE(world.requestTile({0.0f, -5000.0f, 10.0f, -10.0f}, 4.5f));
  // Below the tile zoom only the background image is drawn: nothing is requested.
  EXPECT_FALSE(world.draw({0.0f, 0.0f, 10.0f, 10.0f}, 2.5f, false));
  EXPECT_EQ(world.currentZoom(), 2.5f);
}

TEST(WorldTexturesTest, AMissingTileIsStoodInForByItsNearestLocalAncestor) {
  WorldFixture fixture;
  WorldTextures world(fixture.folders, 8, 1u << 20, kColours);
  world.setViewSize(640, 960, 1.0f);
  // Zoom 7.6 is level 4: layer 3, whose tile (1, 1) has no file; its parent (1, 1, 2) has.
  EXPECT_TRUE(world.requestTile({10.0f, 10.0f, 20.0f, 20.0f}, 7.6f));
  EXPECT_EQ(world.requestSet(), std::set<WorldTextureKey>{key(1, 1, 2)});
  // Layer 4's tile walks up to layer 2 without a local ancestor: nothing stands in.
  world.popRequest();
  EXPECT_FALSE(world.requestTile({5000000.0f, 5000000.0f, 5000010.0f, 5000010.0f}, 8.6f));
  EXPECT_TRUE(world.requestSet().empty());
}

}  // namespace
