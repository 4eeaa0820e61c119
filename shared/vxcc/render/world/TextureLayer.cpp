/*
 * Builds and draws one globe texture layer and turns 2-bit palette indexes into 5-6-5 texels.
 * setup sizes the tile grid, then buildMesh lays out vertices tile by tile and records where each
 * tile's vertices start; draw uses those starts to find each band. A tile is drawn only when
 * loaded is nonzero and it has a texture, so a partly loaded layer draws what it has. recolourTile
 * rebuilds a tile's texture from its kept index data. GL calls need the GL thread's context.
 */
#include "shared/vxcc/render/world/TextureLayer.h"

#include <GLES2/gl2.h>

#include <cmath>

#include "shared/vxcc/base/log/EngineLog.h"
#include "shared/vxcc/style/gl/ShaderLibrary.h"
#include "shared/vxcc/style/gl/TextureFormat.h"

namespace {

constexpr double kDegrees = 3.14159265358979323846 / 180.0;
constexpr int kTexelsPerIndexByte = 4;

}  // namespace

// Each index byte covers four texels. Example: byte 0xE4 (binary 11 10 01 00) gives palette
// entries 0, 1, 2, 3 for its texels 0 to 3.
bool expandGlobeIndexes(const std::vector<uint8_t>& indexData, int32_t width, int32_t height,
                        const uint16_t* palette, std::vector<uint16_t>& texels) {
  if (width <= 0 || height <= 0 || palette == nullptr) {
    return false;
  }
  const auto count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  // For a 512 x 256 tile, 131072 texels need at least 32768 bytes; extra bytes are ignored.
  if (indexData.size() * kTexelsPerIndexByte < count) {
    return false;
  }
  texels.resize(count);
  for (std::size_t texel = 0; texel < count; ++texel) {
    const unsigned shift = 2 * (texel % kTexelsPerIndexByte);
    texels[texel] = palette[(indexData[texel / kTexelsPerIndexByte] >> shift) & 3];
  }
  return true;
}

void TextureLayer::setup(int layerId, int columns, int rows, int strips, int segments) {
  layerId_ = layerId;
  columns_ = columns;
  rows_ = rows;
  strips_ = strips;
  segments_ = segments;
  // Reassigning resets every tile, including loaded and texture; buildMesh must follow because it
  // writes firstVertex into these fresh tiles.
  tiles_.assign(static_cast<std::size_t>(columns * rows), GlobeTile{});
  buildMesh();
}

void TextureLayer::buildMesh(float radius) {
  vertices_.clear();
  const double tileLongitudes = 360.0 / columns_;
  const double tileLatitudes = 180.0 / rows_;
  const double bandLongitudes = tileLongitudes / strips_;
  // The latitude step per segment. Example: 2 rows and 16 segments give 180 / 32 = 5.625 degrees,
  // so one tile's 16 segments span its 90 degrees.
  const double step = 180.0 / (static_cast<double>(rows_) * segments_);
  int vertex = 0;
  for (int column = 0; column < columns_; ++column) {
    for (int row = 0; row < rows_; ++row) {
      // Tiles are laid out column by column, matching index row + rows x column; each tile holds
      // strips bands of verticesPerStrip vertices in a row, which is how draw finds band b at
      // firstVertex + b x verticesPerStrip.
      tiles_[static_cast<std::size_t>(row + rows_ * column)].firstVertex = vertex;
      const double south = -90.0 + row * tileLatitudes;
      for (int band = 0; band < strips_; ++band) {
        const double west = column * tileLongitudes + band * bandLongitudes;
        for (int k = 0; k <= segments_; ++k) {
          const double latitude = (south + k * step) * kDegrees;
          // A west vertex, then an east vertex, at every latitude step, so the triangle strip
          // zigzags up the band.
          for (int edge = 0; edge < 2; ++edge) {
            const double longitude = (west + edge * bandLongitudes) * kDegrees;
            vertices_.push_back(
                static_cast<float>(radius * std::cos(longitude) * std::cos(latitude)));
            vertices_.push_back(
                static_cast<float>(radius * std::sin(longitude) * std::cos(latitude)));
            vertices_.push_back(static_cast<float>(radius * std::sin(latitude)));
            // s runs from 0 to 1 across the tile's bands; t is 1 at the tile's south edge and 0 at
            // its north edge.
            vertices_.push_back(static_cast<float>(band + edge) / static_cast<float>(strips_));
            vertices_.push_back(1.0f - static_cast<float>(k) / static_cast<float>(segments_));
            ++vertex;
          }
        }
      }
    }
  }
}

void TextureLayer::draw() const {
  if (vertices_.empty()) {
    return;
  }
  ShaderLibrary& library = ShaderLibrary::instance();
  library.useProgram(FixedPipeline);
  // With no array buffer bound, the attribute pointers below point into vertices_ in client
  // memory.
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  library.setClientState(kClientPositionArray, 1);
  library.setClientState(kClientTexCoordArray, 1);
  library.setClientState(kClientColorArray, 0);
  constexpr GLsizei kStride = kFloatsPerVertex * sizeof(float);
  // Both attributes read the same interleaved array, 20 bytes a vertex: attribute 0 takes x, y, z,
  // attribute 2 takes s, t starting three floats in.
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, kStride, vertices_.data());
  glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, kStride, vertices_.data() + 3);
  library.prepareDraw();
  for (const GlobeTile& tile : tiles_) {
    if (tile.loaded == 0 || tile.texture == 0) {
      continue;
    }
    glBindTexture(GL_TEXTURE_2D, tile.texture);
    for (int band = 0; band < strips_; ++band) {
      glDrawArrays(GL_TRIANGLE_STRIP, tile.firstVertex + band * verticesPerStrip(),
                   verticesPerStrip());
    }
  }
}

bool TextureLayer::complete() const {
  for (const GlobeTile& tile : tiles_) {
    if (tile.loaded == 0 || tile.texture == 0) {
      return false;
    }
  }
  return true;
}

void TextureLayer::recolourTile(GlobeTile& tile, bool deleteOld, const uint16_t* palette) {
  std::vector<uint16_t> texels;
  if (tile.loaded == 0 ||
      !expandGlobeIndexes(tile.indexData, tile.width, tile.height, palette, texels)) {
    return;
  }
  // Without deleteOld the old name is simply overwritten below.
  if (deleteOld && tile.texture != 0) {
    const GLuint old = tile.texture;
    glDeleteTextures(1, &old);
  }
  GLuint name = 0;
  glGenTextures(1, &name);
  // Clamped at its edges: a repeating tile would blend each edge with the opposite one, a
  // line of Antarctica's land along the equator.
  uploadTexture(name, tile.width, tile.height,
                TextureFormat{GL_RGB, GL_RGB, GL_UNSIGNED_SHORT_5_6_5}, texels.data(), 0, 1, 1,
                GL_LINEAR_MIPMAP_LINEAR);
  tile.texture = name;
}

void TextureLayer::deleteTextures() {
  for (GlobeTile& tile : tiles_) {
    if (tile.loaded != 0 && tile.texture != 0) {
      const GLuint name = tile.texture;
      glDeleteTextures(1, &name);
      engineLog(EngineLogModule::Android, "Delete | EarthSphere - TextureLayer = %d",
                static_cast<int>(name));
      // Zeroing makes draw and complete skip the tile; loaded stays set and indexData is kept, so
      // recolourTile can still make a texture for it.
      tile.texture = 0;
    }
  }
}
