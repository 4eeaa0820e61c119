/*
 * Lays repeated symbol quads along an integer polyline, one segment at a time. It writes strip
 * vertices and texture coordinates and, when given a label tree, skips symbols whose boxes collide
 * with boxes already placed.
 */
#include "shared/vxcc/base/geometry/SymbolPlacement.h"

#include <algorithm>
#include <cmath>

#include "shared/vxcc/base/geometry/PointDifference.h"
#include "shared/vxcc/base/numbers/SaturatingTruncate.h"

void placeSymbolsAlongPolyline(const vec2<int>* points, int count, std::vector<float>& positions,
                               std::vector<float>& texture, float symbolLength, float symbolWidth,
                               float spacing, vec2<float> offset, LabelRTree* tree) {
  const float w = symbolLength;
  if (points == nullptr || count < 2 || !std::isfinite(w) || !std::isfinite(symbolWidth) ||
      !std::isfinite(spacing) || !(w + spacing > 0.0f)) {
    return;
  }
  const auto write = [&](float x, float y, float u, float v) {
    positions.push_back(x);
    positions.push_back(y);
    texture.push_back(u);
    texture.push_back(v);
  };
  for (int i = 0; i + 1 < count; ++i) {
    const vec2<float> d = pointDifference(points[i], points[i + 1]);
    const float length = vectorLength(d);
    // A segment shorter than one and a half symbol lengths carries no symbol. The zero test also
    // keeps the divisions below from running on a zero length.
    if (length < 1.5f * w || length == 0.0f) {
      continue;
    }
    const vec2<float> u{d.x / length, d.y / length};
    const vec2<float> side{symbolWidth / 2 * -u.y, symbolWidth / 2 * u.x};
    // Places k symbols spaced length / (k + 1) apart, at least one. Example: length 100, symbol 10
    // and spacing 10 give k = 5, centred at about 16.7, 33.3, 50, 66.7 and 83.3 along the segment.
    const int k = std::max(1, saturatingTruncate(length / (w + spacing)));
    const float step = length / static_cast<float>(k + 1);
    const vec2<float> start = toFloatPoint(points[i]);
    for (int j = 1; j <= k; ++j) {
      const float jf = static_cast<float>(j);
      const vec2<float> c{start.x + u.x * step * jf, start.y + u.y * step * jf};
      const vec2<float> front{c.x + u.x * w / 2, c.y + u.y * w / 2};
      const vec2<float> back{c.x - u.x * w / 2, c.y - u.y * w / 2};
      if (tree != nullptr) {
        LabelBox box;
        LabelBox::initFromSegment(box, back.x + offset.x, back.y + offset.y, front.x + offset.x,
                                  front.y + offset.y, symbolWidth);
        if (LabelRTree::overlaps(tree, box)) {
          // Only the colliding symbol is skipped; the rest of the segment still gets its symbols.
          continue;
        }
        LabelRTree::insert(tree, box);
      }
      // The first and last vertex are doubled so that consecutive quads in one strip are joined
      // only by degenerate triangles. The offset moves only the collision box, not the written
      // vertices.
      write(back.x + side.x, back.y + side.y, 0, 0);
      write(back.x + side.x, back.y + side.y, 0, 0);
      write(back.x - side.x, back.y - side.y, 0, 1);
      write(front.x + side.x, front.y + side.y, 1, 0);
      write(front.x - side.x, front.y - side.y, 1, 1);
      write(front.x - side.x, front.y - side.y, 1, 1);
    }
  }
}
