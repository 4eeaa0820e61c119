#pragma once

#include <array>
#include <cstdint>
#include <vector>

// Icon, shield and glyph quads all go into their batches through one writer, so that every
// batch draws as one triangle strip.
namespace LabelGeometry {

// A corner: x, y, z.
using QuadCorner = std::array<float, 3>;
// Bottom-left, bottom-right, top-right, top-left.
using QuadCorners = std::array<QuadCorner, 4>;
// Left, right, top, bottom.
using TextureRect = std::array<float, 4>;
// Red, green, blue, alpha.
using ColourBytes = std::array<uint8_t, 4>;

// Appends six vertices: top-left twice, bottom-left, top-right, bottom-right twice; the
// repeated ends make the degenerate triangles that separate quads. Each vertex gets its
// texture corner and the colour bytes as they are. Arrays not given are skipped.
void appendQuad(std::vector<float>* positions, std::vector<float>* texCoords,
                std::vector<uint8_t>* colours, const QuadCorners& corners,
                const TextureRect& texRect, const ColourBytes& colour);

}  // namespace LabelGeometry
