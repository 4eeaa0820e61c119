#pragma once

#include <cstdint>
#include <vector>

// Strip geometry drawn in one call: positions (x, y, z per vertex), texture coordinates
// (u, v per vertex) and colours (RGBA bytes per vertex).
struct VertexBatch {
  static constexpr int kPositionSize = 3;

  std::vector<float> positions;
  std::vector<float> textureCoordinates;
  std::vector<uint8_t> colours;

  // Joins the strip of `source` onto the end of `destination` through two degenerate
  // triangles: the destination's last vertex and the source's first are repeated. Answers 0,
  // with nothing changed, when the destination has no colours but the source has, or when
  // either batch holds less than one whole vertex of any kind; 1 once joined.
  static int appendStrip(VertexBatch& destination, const VertexBatch& source,
                         int positionSize = kPositionSize);
};
