/*
 * Turns outline points into GL vertices and pipeline items appended to a RenderQueue. Fills go
 * through polygonToSpans as triangle strips, and a circle's fill is a triangle fan around its
 * centre. Each fill helper notes the queue's vertex count first, so addFillItem can wrap exactly
 * what was appended in one item. Lines go through PolylineDrawable with the one TileRenderBuilder
 * this instance owns, whose style record is rewritten for every line under the builder's lock.
 */
#include "shared/vxcc/overlays/shapes/DrawableObjectGeometry.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>
#include <utility>

#include "shared/vxcc/base/geometry/PolygonSpans.h"
#include "shared/vxcc/base/numbers/SaturatingTruncate.h"
#include "shared/vxcc/base/projection/Mercator.h"
#include "shared/vxcc/items/pipeline/PipelineItem.h"
#include "shared/vxcc/items/pipeline/RenderQueue.h"
#include "shared/vxcc/items/tiles/PolylineDrawable.h"
#include "shared/vxcc/style/VXStyle.h"

namespace {

constexpr float kRimStep = 0.08975979f;
constexpr float kTwoPi = 6.2831853f;
constexpr std::size_t kLineWidthLevels = 20;

// One item over the vertices appended from `first` (x, y pairs).
void addFillItem(RenderQueue& queue, GLenum primitive, std::size_t first, const GLColor& colour) {
  // Vertices are flat floats, two per point, so float counts halve into point counts: 40 floats
  // with `first` at 20 give 10 points starting at vertex 10.
  const std::size_t appended = (queue.vertices.size() - first) / 2;
  // When the filler appended nothing, no item is added and the queue is not marked dirty.
  if (appended == 0) {
    return;
  }
  auto item = std::make_shared<PipelineItem>(primitive, 2);
  item->firstVertex = static_cast<int32_t>(first / 2);
  item->count = static_cast<int32_t>(appended);
  item->colour = colour;
  item->drawColour = colour;
  queue.addPipelineItem(std::move(item), true);
  queue.dirty = 1;
}

vec2<int> wholeUnits(const vec2<float>& p) {
  return {saturatingTruncate(p.x), saturatingTruncate(p.y)};
}

// The world's edge relative to the origin.
std::vector<vec2<float>> worldFrame(double originX, double originY) {
  // The Mercator square from 0 to its size on each axis, shifted by the origin: an origin of (100,
  // 200) puts the first corner at (-100, -200).
  const double size = kMercatorWorldSize;
  const auto at = [&](double x, double y) {
    return vec2<float>{static_cast<float>(x - originX), static_cast<float>(y - originY)};
  };
  return {at(0.0, 0.0), at(size, 0.0), at(size, size), at(0.0, size)};
}

// One ring for the area between two: the boundary, a slit to the ring, the ring, and the slit
// back. The slit's two edges lie on each other, so the even-odd fill leaves it out; unlike
// separate rings, this needs no 16-bit ring sizes.
template <typename T>
std::vector<vec2<T>> slitRing(const std::vector<vec2<float>>& boundary,
                              const std::vector<vec2<float>>& ring,
                              vec2<T> (*convert)(const vec2<float>&)) {
  // The layout is the boundary points, the boundary's first point again, the ring points, then the
  // ring's first point again. For example, 4 frame corners and a 70-point ring give 76 points.
  // Both inputs must be non-empty, since front() is read.
  std::vector<vec2<T>> joined;
  joined.reserve(boundary.size() + ring.size() + 2);
  for (const vec2<float>& p : boundary) {
    joined.push_back(convert(p));
  }
  joined.push_back(convert(boundary.front()));
  for (const vec2<float>& p : ring) {
    joined.push_back(convert(p));
  }
  joined.push_back(convert(ring.front()));
  return joined;
}

vec2<float> asIs(const vec2<float>& p) {
  return p;
}

int clampedCount(std::size_t count) {
  // polygonToSpans takes an int count, so sizes above INT32_MAX are cut to it.
  return static_cast<int>(std::min<std::size_t>(count, INT32_MAX));
}

}  // namespace

// noStyle_ is declared before builder_, so it is constructed first and the builder receives the
// address of a live member; swapping the two declarations would break that.
DrawableObjectGeometry::DrawableObjectGeometry() : builder_(&noStyle_, nullptr) {
  builder_.styleZoom = static_cast<uint32_t>(kLineBuildZoom);
}

std::vector<vec2<float>> DrawableObjectGeometry::circleRim(float radius) {
  std::vector<vec2<float>> rim;
  rim.reserve(kRimPoints);
  float angle = 0.0f;
  // The angle is accumulated in single precision rather than computed from k, so rounding error
  // grows along the rim; if it passes kTwoPi it restarts at 0, and the next point repeats the
  // first.
  for (int k = 0; k < kRimPoints; ++k) {
    rim.push_back({radius * std::cos(angle), radius * std::sin(angle)});
    angle += kRimStep;
    if (angle > kTwoPi) {
      angle = 0.0f;
    }
  }
  return rim;
}

std::vector<vec2<float>> DrawableObjectGeometry::circleRing(float radius, int segments,
                                                            bool closed) {
  std::vector<vec2<float>> ring;
  const int count = closed ? segments + 1 : segments;
  // The max with 0 keeps a negative segment count from turning into a huge unsigned reserve.
  ring.reserve(static_cast<std::size_t>(std::max(count, 0)));
  for (int k = 0; k < count; ++k) {
    // Each angle is computed afresh in double, so no error accumulates: 4 segments give 0, π/2, π
    // and 3π/2, plus 2π, back on the first point, when closed.
    const double angle = static_cast<double>(k) * 2.0 * M_PI / segments;
    ring.push_back({static_cast<float>(radius * std::cos(angle)),
                    static_cast<float>(radius * std::sin(angle))});
  }
  return ring;
}

void DrawableObjectGeometry::fillPolygon(RenderQueue& queue, const std::vector<vec2<float>>& ring,
                                         const GLColor& colour) {
  std::vector<vec2<int>> whole;
  whole.reserve(ring.size());
  std::transform(ring.begin(), ring.end(), std::back_inserter(whole), wholeUnits);
  const std::size_t first = queue.vertices.size();
  polygonToSpans(queue.vertices, whole.data(), clampedCount(whole.size()), 0, nullptr);
  addFillItem(queue, GL_TRIANGLE_STRIP, first, colour);
}

void DrawableObjectGeometry::fillMask(RenderQueue& queue, const std::vector<vec2<float>>& ring,
                                      const std::vector<vec2<float>>& boundary, double originX,
                                      double originY, bool whole, const GLColor& colour) {
  // An empty ring would make slitRing read front() of nothing, so nothing is appended.
  if (ring.empty()) {
    return;
  }
  // The frame is built only when needed, and it lives in this scope so the `outer` reference stays
  // valid.
  const std::vector<vec2<float>> frame =
      boundary.empty() ? worldFrame(originX, originY) : std::vector<vec2<float>>{};
  const std::vector<vec2<float>>& outer = boundary.empty() ? frame : boundary;
  const std::size_t first = queue.vertices.size();
  if (whole) {
    const std::vector<vec2<int>> joined = slitRing<int>(outer, ring, wholeUnits);
    polygonToSpans(queue.vertices, joined.data(), clampedCount(joined.size()), 0, nullptr);
  } else {
    const std::vector<vec2<float>> joined = slitRing<float>(outer, ring, asIs);
    polygonToSpans(queue.vertices, joined.data(), clampedCount(joined.size()), 0, nullptr);
  }
  addFillItem(queue, GL_TRIANGLE_STRIP, first, colour);
}

void DrawableObjectGeometry::fillCircle(RenderQueue& queue, float radius, const GLColor& colour) {
  const std::size_t first = queue.vertices.size();
  // The centre goes first because a triangle fan pivots on its first vertex; the rim then adds
  // kRimPoints more, 72 vertices in all.
  queue.vertices.push_back(0.0f);
  queue.vertices.push_back(0.0f);
  for (const vec2<float>& p : circleRim(radius)) {
    queue.vertices.push_back(p.x);
    queue.vertices.push_back(p.y);
  }
  addFillItem(queue, GL_TRIANGLE_FAN, first, colour);
}

bool DrawableObjectGeometry::buildLine(RenderQueue& queue, const std::vector<vec2<float>>& points,
                                       const GLColor& colour, int width) {
  // One point cannot form a segment, and the builder is not touched.
  if (points.size() < 2) {
    return false;
  }
  // currentStyle is shared by every call on this instance, so without the lock, concurrent builds
  // would overwrite each other's colour and width.
  std::lock_guard building(builder_.buildLock);
  VXStyle& record = builder_.currentStyle;
  record.line.enabled = true;
  record.line.fill = true;
  record.line.fillColor.value = colour;
  record.line.fillWidth = static_cast<float>(width);
  const std::vector<PolylineRange> whole{PolylineRange{0, clampedCount(points.size()), -1}};
  if (!PolylineDrawable::buildPipelineItems(builder_, record, builder_.lineSpec, points, whole,
                                            queue, true)) {
    return false;
  }
  // The queue is marked dirty only when the builder produced items.
  queue.dirty = 1;
  return true;
}

void DrawableObjectGeometry::recordLineWidths(RenderQueue& queue, int width) {
  queue.buildScale = kLineBuildScale;
  queue.styleZoom = kLineBuildZoom;
  // Each of the twenty entries holds half the width over the build scale: width 6 at scale 1 gives
  // twenty entries of 3.0.
  queue.styleRecords.assign(kLineWidthLevels, 0.5f * static_cast<float>(width) / kLineBuildScale);
}

float DrawableObjectGeometry::firstItemWidth(const RenderQueue& queue) {
  float width = 0.0f;
  // Only the first item of each pending list is read; the larger lineWidth wins, and two empty
  // lists leave 0.
  for (const auto* list : {&queue.pendingBackItems, &queue.pendingFrontItems}) {
    if (!list->empty()) {
      width = std::max(width, list->front()->lineWidth);
    }
  }
  return width;
}
