#pragma once

#include <GLES2/gl2.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>

#include "shared/vxcc/view/VXViewState.h"

class RenderQueue;

// The ground of the terrain view is cut into square tiles of a level; a level's tile is
// 2^(26 − level) Mercator units wide, so level 1 holds the whole 2^25-unit world.
// 0 when the level has no tiles (26 − level outside 0..31).
int64_t terrainTileSide(int level);

// Level in bits 0-5, column in bits 6-34, row in bits 35-63: 29 bits each, so no column or
// row of the world aliases another key.
using TerrainTileKey = uint64_t;

TerrainTileKey terrainTileKey(int level, int64_t column, int64_t row);
int terrainTileLevel(TerrainTileKey key);
int64_t terrainTileColumn(TerrainTileKey key);
int64_t terrainTileRow(TerrainTileKey key);

// A tile by key with its box (x1 = x0 + side, y1 = y0 + side).
struct TerrainTileRef {
  TerrainTileKey key = 0;
  MercatorBox box;

  // The tile one level up holding this one; a tile of level 0 has none (false).
  bool parent(TerrainTileRef& out) const;
  bool operator==(const TerrainTileRef& other) const { return key == other.key; }
};

// One terrain tile of the renderer's cache: the ground picture of its box and the meshes it
// is draped over, one per view zoom. Shared by the cache and the frame that draws it; the
// frame's writes and the cache's size reads meet under `lock`.
class TerrainRenderTile {
 public:
  static constexpr int kMeshCount = 20;
  static constexpr uint32_t kRecordBytes = 192;
  // A 512 × 512 RGBA picture.
  static constexpr uint32_t kTileTextureBytes = 512 * 512 * 4;

  TerrainRenderTile(const MercatorBox& box, int level);
  // The texture goes to the engine's list of GL names, deleted by the next frame on the GL
  // thread: the last handle may be dropped by any thread.
  ~TerrainRenderTile();
  TerrainRenderTile(const TerrainRenderTile&) = delete;
  TerrainRenderTile& operator=(const TerrainRenderTile&) = delete;

  // The bytes the tile cache accounts for the tile: the record, its texture when it has
  // one, and its meshes. Remembered in memorySize; counted again while the tile has a
  // texture (its meshes grow with the zooms drawn) or nothing was counted yet.
  std::size_t estimatedBytes();

  std::mutex lock;
  TerrainTileKey key = 0;
  int32_t originX = 0;
  int32_t originY = 0;
  int32_t level = 0;
  // The integer view zoom the texture was completed for; −1 until then.
  int32_t builtZoom = -1;
  MercatorBox box;
  uint32_t memorySize = 0;
  GLuint texture = 0;
  float minElevation = 100000.0f;
  float maxElevation = -100000.0f;
  std::array<std::unique_ptr<RenderQueue>, kMeshCount> meshes;
};
