#pragma once

#include <array>
#include <vector>

#include "shared/vxcc/base/geometry/BBox2.h"

// Textured screen quads drawn as one triangle strip: every quad is six vertices whose
// repeated first and last vertex join it to its neighbours by degenerate triangles.
struct QuadBatch {
  // u at the box's smaller x, u at its larger x, v at its smaller y, v at its larger y.
  using TextureSpan = std::array<float, 4>;

  // Positions are x, y, z (z 0), texture coordinates u, v.
  void appendQuad(const BBox2<vec2<float>>& box, const TextureSpan& texture);
  std::size_t vertexCount() const { return positions.size() / 3; }
  bool empty() const { return positions.empty(); }

  std::vector<float> positions;
  std::vector<float> texCoords;
};
