/*
 * Lays evenly spaced dots or oriented marks along polylines. placeDots walks float segments
 * carrying the distance to the next dot across segment boundaries. visibleStretch limits long
 * segments to a clip box without moving dots off their spacing grid, and appendDot writes either a
 * centre or a textured quad. placeAlongPolyline does the same walk over integer points, starting
 * from a cumulative distance and writing a position and segment angle per mark. Both stop after a
 * fixed number of passes.
 */
#include "shared/vxcc/items/lines/PathText.h"

#include <algorithm>
#include <cmath>

#include "shared/vxcc/items/lines/QuadClip.h"

namespace {

// The stretch [from, to] of a segment of the given length that lies over the clip box, as
// distances from its start; false when the segment misses the box.
bool visibleStretch(const vec2<float>& a, const vec2<float>& b, float length, float spacing,
                    const float* box, float& from, float& to) {
  from = 0.0f;
  to = length;
  if (box == nullptr) {
    return true;
  }
  // A segment whose extent lies wholly to one side of the box cannot cross it.
  if (std::max(a.x, b.x) < box[0] || std::min(a.x, b.x) > box[2] || std::max(a.y, b.y) < box[1] ||
      std::min(a.y, b.y) > box[3]) {
    return false;
  }
  // Short segments count as fully visible; only long ones are clipped.
  if (length <= PathText::kClipLengthInSpacings * spacing) {
    return true;
  }
  const vec2<float> quad[4] = {
      {box[0], box[1]}, {box[2], box[1]}, {box[2], box[3]}, {box[0], box[3]}};
  vec2<float> p = a;
  vec2<float> q = b;
  if (!clipSegmentToQuad(quad, p, q)) {
    // Nothing of it inside: it stays whole.
    return true;
  }
  // Unit direction of the segment: s and t are the clipped endpoints' distances from a along it,
  // clamped because rounding can put them just outside [0, length].
  const float dx = (b.x - a.x) / length;
  const float dy = (b.y - a.y) / length;
  const float s = (p.x - a.x) * dx + (p.y - a.y) * dy;
  const float t = (q.x - a.x) * dx + (q.y - a.y) * dy;
  from = std::clamp(std::min(s, t), 0.0f, length);
  to = std::clamp(std::max(s, t), 0.0f, length);
  return true;
}

void appendDot(float x, float y, float half, std::vector<float>& positions,
               std::vector<float>* texCoords) {
  if (texCoords == nullptr) {
    positions.insert(positions.end(), {x, y});
    return;
  }
  const float l = x - half;
  const float r = x + half;
  const float b = y - half;
  const float t = y + half;
  // The first and last corners are repeated so that dots following each other in one strip are
  // joined by zero-area triangles.
  positions.insert(positions.end(), {l, b, l, b, l, t, r, b, r, t, r, t});
  texCoords->insert(texCoords->end(), {0, 0, 0, 0, 0, 1, 1, 0, 1, 1, 1, 1});
}

}  // namespace

void PathText::placeDots(const std::vector<vec2<float>>& points, std::vector<float>& positions,
                         float spacing, float phase, std::vector<float>* texCoords,
                         const float* clipBox) {
  if (!(std::isfinite(spacing) && spacing > 0.0f) || points.size() < 2) {
    return;
  }
  // Example with spacing 10: phase 3 gives trunc(0.7) = 0, start 0; phase −15 gives trunc(2.5) =
  // 2, start 20; phase 25 gives trunc(−1.5) = −1, start −10, which the first visible stretch
  // raises to 0.
  const float start = spacing * std::trunc(1.0f - phase / spacing);
  // The distance of the next dot from the current segment's start.
  double next = std::isfinite(start) ? start : spacing;
  const float half = spacing / 3.0f;
  int passes = 0;
  // passes counts dots plus one per segment, so a tiny spacing or a very long line stops at
  // kMaxDotPasses.
  for (std::size_t i = 0; i + 1 < points.size() && passes < kMaxDotPasses; ++i) {
    const vec2<float>& a = points[i];
    const vec2<float>& b = points[i + 1];
    const double dx = static_cast<double>(b.x) - a.x;
    const double dy = static_cast<double>(b.y) - a.y;
    const double length = std::sqrt(dx * dx + dy * dy);
    // Zero, NaN or infinite lengths are skipped and the carry is kept for the next segment.
    if (!(length > 0.0) || !std::isfinite(length)) {
      continue;
    }
    float from = 0.0f;
    float to = 0.0f;
    if (visibleStretch(a, b, static_cast<float>(length), spacing, clipBox, from, to)) {
      if (next < from) {
        // Dots before the box keep their places: jump to the first one over it.
        next += std::ceil((from - next) / spacing) * spacing;
      }
      while (next < length && next <= to && passes < kMaxDotPasses) {
        const double t = next / length;
        appendDot(static_cast<float>(a.x + dx * t), static_cast<float>(a.y + dy * t), half,
                  positions, texCoords);
        next += spacing;
        ++passes;
      }
    }
    // When the loop stopped at `to` or the segment lay outside the box, next moves on in whole
    // spacings past the segment end so the carry stays on the grid. Example: length 25, next 5, to
    // 12 gives one dot at 5, then next 15 is raised to 25 and carries as 0.
    if (next < length) {
      next += std::ceil((length - next) / spacing) * spacing;
    }
    next -= length;
    ++passes;
  }
}

void PathText::placeAlongPolyline(const std::vector<vec2<int32_t>>& points,
                                  const std::vector<uint32_t>& distances, int firstIndex,
                                  int lastIndex, std::vector<float>& positions,
                                  std::vector<float>& angles, float spacing, float phase) {
  if (!(std::isfinite(spacing) && spacing > 0.0f)) {
    return;
  }
  const int count = static_cast<int>(points.size());
  const int last = std::min(lastIndex, count - 1);
  if (firstIndex < 0 || firstIndex >= last ||
      static_cast<std::size_t>(firstIndex) >= distances.size()) {
    return;
  }
  // The first mark's distance from the first point, on the grid that `phase` sets.
  const double step = spacing;
  const double f = distances[static_cast<std::size_t>(firstIndex)];
  // Example with spacing 10 and f = 37: phase 0 gives trunc(4.7) = 4, so next = 40 − 37 = 3.
  double next = step * std::trunc((f - phase) / step + 1.0) - f;
  if (!std::isfinite(next)) {
    return;
  }
  // Example: phase 60 gives trunc(−1.3) = −1 and next = −47, raised by ceil(4.7) × 10 = 50 to 3.
  if (next < 0.0) {
    // A phase past the first point: the grid's first mark at or after it.
    next += std::ceil(-next / step) * step;
  }
  int passes = 0;
  for (int i = firstIndex; i < last && passes < kMaxMarkPasses; ++i) {
    const vec2<int32_t>& a = points[static_cast<std::size_t>(i)];
    const vec2<int32_t>& b = points[static_cast<std::size_t>(i) + 1];
    const double dx = static_cast<double>(b.x) - a.x;
    const double dy = static_cast<double>(b.y) - a.y;
    const double length = std::sqrt(dx * dx + dy * dy);
    if (length == 0.0) {
      continue;
    }
    const auto angle = static_cast<float>(std::atan2(dy, dx));
    while (next < length && passes < kMaxMarkPasses) {
      const double t = next / length;
      positions.push_back(static_cast<float>(a.x + dx * t));
      positions.push_back(static_cast<float>(a.y + dy * t));
      angles.push_back(angle);
      next += step;
      ++passes;
    }
    // The while loop leaves next at or past length, so the carry into the next segment is never
    // negative; zero-length segments leave it unchanged.
    next -= length;
    ++passes;
  }
}
