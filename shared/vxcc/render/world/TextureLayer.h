#pragma once

#include <cstdint>
#include <vector>

#include "shared/vxcc/render/world/GlobeTile.h"

// One texture level of the globe: a grid of tiles over longitude and latitude, each cut
// into bands of triangle strips on a sphere. Tile index = row + rows x column, row 0 the
// southern band. GL calls only on the GL thread.
class TextureLayer {
 public:
  static constexpr float kRadius = 6553600.0f;
  static constexpr int kFloatsPerVertex = 5;  // x, y, z, s, t

  void setup(int layerId, int columns, int rows, int strips, int segments);
  void buildMesh(float radius = kRadius);
  // Binds each loaded tile's texture and draws its bands.
  void draw() const;
  // Every tile has its texture.
  bool complete() const;
  // Expands the tile's index data again with the palette and uploads a new texture; with
  // deleteOld the old texture is deleted first.
  static void recolourTile(GlobeTile& tile, bool deleteOld, const uint16_t* palette);
  // Deletes the textures of the loaded tiles.
  void deleteTextures();

  int layerId() const { return layerId_; }
  int columns() const { return columns_; }
  int rows() const { return rows_; }
  int stripsPerTile() const { return strips_; }
  int segmentsPerStrip() const { return segments_; }
  int verticesPerStrip() const { return 2 * segments_ + 2; }
  const std::vector<float>& vertices() const { return vertices_; }
  std::vector<GlobeTile>& tiles() { return tiles_; }
  const std::vector<GlobeTile>& tiles() const { return tiles_; }

 private:
  int layerId_ = 0;
  int columns_ = 0;
  int rows_ = 0;
  int strips_ = 0;
  int segments_ = 0;
  std::vector<float> vertices_;
  std::vector<GlobeTile> tiles_;
};

// Expands 2-bit indexes (four a byte, the first in the lowest bits) through a palette of
// four 16-bit texels; false when the data is shorter than width x height texels.
bool expandGlobeIndexes(const std::vector<uint8_t>& indexData, int32_t width, int32_t height,
                        const uint16_t* palette, std::vector<uint16_t>& texels);
