#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Glyph quads of one batch, six vertices each, drawn as one triangle strip.
struct GlyphBatch {
  // Red, green, blue, alpha per vertex.
  std::vector<uint8_t> textColours;
  std::vector<uint8_t> haloColours;
  // x, y, z per vertex.
  std::vector<float> positions;
  // s, t per vertex.
  std::vector<float> texCoords;

  std::size_t vertexCount() const { return positions.size() / 3; }
  bool empty() const { return positions.empty(); }

  void clear() {
    textColours.clear();
    haloColours.clear();
    positions.clear();
    texCoords.clear();
  }

  // Room for that many floats of positions and texture coordinates and bytes of each
  // colour array, keeping what the batch holds.
  void reserve(std::size_t count) {
    textColours.reserve(count);
    haloColours.reserve(count);
    positions.reserve(count);
    texCoords.reserve(count);
  }
};
