#include "shared/vxcc/items/lines/QuadClip.h"

#include "shared/vxcc/base/projection/Planar.h"

namespace {

// Inside when the point lies on the same side of all four edges.
bool insideQuad(const vec2<float> quad[4], const vec2<float>& p) {
  int positive = 0;
  int negative = 0;
  for (int i = 0; i < 4; ++i) {
    const vec2<float>& from = quad[(i + 3) % 4];
    const vec2<float>& to = quad[i];
    const float cross = (to.x - from.x) * (p.y - from.y) - (to.y - from.y) * (p.x - from.x);
    if (cross > 0.0f) {
      ++positive;
    } else if (cross < 0.0f) {
      ++negative;
    }
  }
  return positive == 0 || negative == 0;
}

// The crossings of a-b with the quad's edges, in edge order; answers how many were kept.
int edgeCrossings(const vec2<float> quad[4], const vec2<float>& a, const vec2<float>& b,
                  vec2<float> out[4]) {
  int found = 0;
  for (int i = 0; i < 4; ++i) {
    vec2<float> crossing;
    if (segmentIntersection(a, b, quad[(i + 3) % 4], quad[i], crossing)) {
      out[found++] = crossing;
    }
  }
  return found;
}

}  // namespace

bool clipSegmentToQuad(const vec2<float> quad[4], vec2<float>& a, vec2<float>& b) {
  const bool aInside = insideQuad(quad, a);
  const bool bInside = insideQuad(quad, b);
  if (aInside && bInside) {
    return true;
  }
  vec2<float> crossings[4];
  const int found = edgeCrossings(quad, a, b, crossings);
  if (aInside || bInside) {
    if (found == 0) {
      // Grazing at a corner: the end inside is all there is.
      (aInside ? b : a) = aInside ? a : b;
      return true;
    }
    (aInside ? b : a) = crossings[0];
    return true;
  }
  if (found < 2) {
    return false;
  }
  a = crossings[0];
  b = crossings[1];
  return true;
}
