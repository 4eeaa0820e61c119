#pragma once

#include <vector>

#include "shared/vxcc/base/projection/Vec2.h"

// Vertex generators of wide lines for one run of points; positions carry a third coordinate
// when the dimension is 3. The line programs read the values as their streams say.

// Strip: x, y, [z], side, normal angle, [texture coordinate when textureAdvance > 0]. Three
// vertices at the start, two per inner point (four at a turn sharper than 150°), three at
// the end. Answers the vertices appended.
int appendStripVertices(std::vector<float>& out, const vec2<float>* points, int count,
                        int dimension, float textureAdvance, float startZ, float endZ);

// Caps: x, y, [z], corner code, direction angle; six vertices at each end of an open run,
// none for a closed one.
int appendCapVertices(std::vector<float>& out, const vec2<float>* points, int count,
                      int dimension, float startZ, float endZ);

// Segments: x, y, [z], line corner (e, s × length), directions (arriving, leaving), turns
// (start, end); six vertices per segment. An open run marks its start (−9 / +3) and its end
// (+4) so that the programs draw its caps. `distances` (when given) gets each vertex's
// distance along the run at its segment's start.
int appendSegmentQuads(std::vector<float>& out, std::vector<float>* distances,
                       const vec2<float>* points, int count, int dimension, float startZ,
                       float endZ);
