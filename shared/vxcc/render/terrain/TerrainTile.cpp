/*
 * Converts terrain tiles between level, column and row, a packed 64-bit key and a Mercator box,
 * and builds the cache's per-tile records. Sides halve per level from 2^26 at level 0. parent
 * halves the decoded indices, tilesCoveringBox walks index ranges, and both build their boxes
 * through tileBox.
 */
#include "shared/vxcc/render/terrain/TerrainTile.h"

#include <algorithm>

#include "shared/vxcc/items/pipeline/RenderQueue.h"
#include "shared/vxcc/render/terrain/TerrainRenderer.h"
#include "shared/vxcc/state/GLObjectList.h"
#include "shared/vxcc/state/VXEngineState.h"

namespace {

// Level in bits 0-5, column from bit 6 and row from bit 35: 6 + 29 + 29 = 64 bits.
constexpr uint64_t kLevelMask = (uint64_t{1} << 6) - 1;
constexpr uint64_t kIndexMask = (uint64_t{1} << 29) - 1;
constexpr int kColumnShift = 6;
constexpr int kRowShift = 35;
constexpr int64_t kWorldSide = int64_t{1} << 25;

// Saturated into 32 bits: the tiles of level 0 reach 2^26.
MercatorBox tileBox(int64_t column, int64_t row, int64_t side) {
  // Level −5 has side 2^31, so even (0 + 1) × side exceeds INT32_MAX; each corner is clamped to
  // the int32 range.
  const auto bound = [](int64_t value) {
    return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
  };
  MercatorBox box;
  box.minX = bound(column * side);
  box.minY = bound(row * side);
  box.maxX = bound((column + 1) * side);
  box.maxY = bound((row + 1) * side);
  return box;
}

}  // namespace

// Level 10 gives 65536; levels 27 and −6 give 0.
int64_t terrainTileSide(int level) {
  const int exponent = 26 - level;
  if (exponent < 0 || exponent > 31) {
    return 0;
  }
  return int64_t{1} << exponent;
}

// Masking keeps only the low 29 bits of a negative index. Level 14, column 3, row 5 gives 14 | 3
// << 6 | 5 << 35.
TerrainTileKey terrainTileKey(int level, int64_t column, int64_t row) {
  return (static_cast<uint64_t>(level) & kLevelMask) |
         ((static_cast<uint64_t>(column) & kIndexMask) << kColumnShift) |
         ((static_cast<uint64_t>(row) & kIndexMask) << kRowShift);
}

int terrainTileLevel(TerrainTileKey key) {
  return static_cast<int>(key & kLevelMask);
}
int64_t terrainTileColumn(TerrainTileKey key) {
  return static_cast<int64_t>((key >> kColumnShift) & kIndexMask);
}
int64_t terrainTileRow(TerrainTileKey key) {
  return static_cast<int64_t>((key >> kRowShift) & kIndexMask);
}

// Level 0 fails the test. Column 7, row 4 of level 15 becomes column 3, row 2 of level 14.
bool TerrainTileRef::parent(TerrainTileRef& out) const {
  const int level = terrainTileLevel(key);
  const int64_t side = terrainTileSide(level - 1);
  if (level < 1 || side == 0) {
    return false;
  }
  const int64_t column = terrainTileColumn(key) / 2;
  const int64_t row = terrainTileRow(key) / 2;
  out.key = terrainTileKey(level - 1, column, row);
  out.box = tileBox(column, row, side);
  return true;
}

TerrainRenderTile::TerrainRenderTile(const MercatorBox& tileBox, int tileLevel)
    : originX(tileBox.minX), originY(tileBox.minY), level(tileLevel), box(tileBox) {
  const int64_t side = terrainTileSide(tileLevel);
  // minX 98304 at level 10 (side 65536) gives column 1; a level without tiles gives column and row
  // 0.
  key = terrainTileKey(tileLevel, side > 0 ? tileBox.minX / side : 0,
                       side > 0 ? tileBox.minY / side : 0);
}

TerrainRenderTile::~TerrainRenderTile() {
  if (texture != 0) {
    if (GLObjectList* list = VXEngineState::instance().glObjects) {
      list->queueTexture(texture);
    }
  }
}

std::size_t TerrainRenderTile::estimatedBytes() {
  std::lock_guard guard(lock);
  // A tile without a texture keeps its earlier total. A texture and no meshes gives 192 + 1048576
  // = 1048768.
  if (texture == 0 && memorySize != 0) {
    return memorySize;
  }
  std::size_t bytes = kRecordBytes;
  if (texture != 0) {
    bytes += std::size_t{kTileTextureBytes};
  }
  for (const auto& mesh : meshes) {
    if (mesh != nullptr) {
      bytes += mesh->memoryUsage();
    }
  }
  memorySize = static_cast<uint32_t>(bytes);
  return bytes;
}

bool TerrainRenderer::tilesCoveringBox(const MercatorBox& box, int level,
                                       std::vector<TerrainTileRef>& out) {
  const int64_t side = terrainTileSide(level);
  // Negative levels have a side but no key: the key holds levels 0 to 63.
  if (level < 0 || side == 0) {
    return false;
  }
  // Ground exists only within the world: a box of a broken view (huge or inverted) lists
  // no tiles beyond it.
  const int64_t last = (kWorldSide - 1) / side;
  const int64_t firstColumn = std::clamp<int64_t>(box.minX / side, 0, last);
  // Level 14 (side 4096) gives last 8191. An upper end clamped to −1 leaves the loop empty. A
  // maximum on a tile edge takes the next tile: maxX 8192 gives column 2.
  const int64_t lastColumn = std::clamp<int64_t>(box.maxX / side, -1, last);
  const int64_t firstRow = std::clamp<int64_t>(box.minY / side, 0, last);
  const int64_t lastRow = std::clamp<int64_t>(box.maxY / side, -1, last);
  for (int64_t column = firstColumn; column <= lastColumn; ++column) {
    for (int64_t row = firstRow; row <= lastRow; ++row) {
      TerrainTileRef ref;
      ref.key = terrainTileKey(level, column, row);
      ref.box = tileBox(column, row, side);
      out.push_back(ref);
    }
  }
  return true;
}
