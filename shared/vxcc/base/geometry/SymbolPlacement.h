#pragma once

#include <vector>

#include "shared/vxcc/base/geometry/LabelRTree.h"
#include "shared/vxcc/base/projection/Vec2.h"

// Repeats a symbol quad (length `symbolLength` along the line, width `symbolWidth`
// across) evenly inside every segment long enough for it, never across a vertex.
// Each symbol is six strip vertices with texture coordinates, u running from the
// symbol's back to its front; the same vector twice interleaves x, y, u, v. With a
// tree, a symbol whose box (moved by `offset`) collides is skipped and a placed
// symbol's box is inserted. Sizes that are not finite, or a non-positive symbol
// length plus spacing, place nothing.
void placeSymbolsAlongPolyline(const vec2<int>* points, int count, std::vector<float>& positions,
                               std::vector<float>& texture, float symbolLength, float symbolWidth,
                               float spacing, vec2<float> offset, LabelRTree* tree);
