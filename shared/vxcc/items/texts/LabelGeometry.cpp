/*
 * Writes one quad of a label batch as six strip vertices, each optional array taking its share per
 * vertex: three position floats, two texture floats chosen from the rectangle by the corner's
 * sides, and four colour bytes.
 */
#include "shared/vxcc/items/texts/LabelGeometry.h"

namespace LabelGeometry {

namespace {

enum Corner : std::size_t { kBottomLeft = 0, kBottomRight = 1, kTopRight = 2, kTopLeft = 3 };

// The middle four, TL, BL, TR, BR, form the quad's two triangles; the doubled ends join it to its
// neighbours in the strip.
constexpr std::array<Corner, 6> kStripOrder = {kTopLeft,  kTopLeft,     kBottomLeft,
                                               kTopRight, kBottomRight, kBottomRight};

}  // namespace

void appendQuad(std::vector<float>* positions, std::vector<float>* texCoords,
                std::vector<uint8_t>* colours, const QuadCorners& corners,
                const TextureRect& texRect, const ColourBytes& colour) {
  const float left = texRect[0];
  const float right = texRect[1];
  const float top = texRect[2];
  const float bottom = texRect[3];
  for (const Corner corner : kStripOrder) {
    if (positions != nullptr) {
      positions->insert(positions->end(), corners[corner].begin(), corners[corner].end());
    }
    if (texCoords != nullptr) {
      // Right corners take texRect[1] and bottom corners texRect[3]; bottom-left, for example,
      // gets (left, bottom).
      const bool rightSide = corner == kBottomRight || corner == kTopRight;
      const bool bottomSide = corner == kBottomLeft || corner == kBottomRight;
      texCoords->push_back(rightSide ? right : left);
      texCoords->push_back(bottomSide ? bottom : top);
    }
    if (colours != nullptr) {
      colours->insert(colours->end(), colour.begin(), colour.end());
    }
  }
}

}  // namespace LabelGeometry
