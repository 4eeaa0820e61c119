/*
 * Prepares and dispatches item builds. PipelineItemSpec collects polyline parts together with a
 * thinned grid of their points. build records the queue's current byte positions and the scaled
 * widths, then picks one builder from the kind, part-width, wide, outline, texture and fill
 * settings. simplifyPolyline thins a point run by distance and turn angle. Parts point into
 * caller-owned point vectors, so those vectors must outlive the build.
 */
#include "shared/vxcc/items/pipeline/PipelineItemRecipe.h"

#include <cmath>

#include "shared/vxcc/base/projection/Planar.h"
#include "shared/vxcc/items/pipeline/PipelineBuilders.h"
#include "shared/vxcc/items/pipeline/PipelineItem.h"
#include "shared/vxcc/items/pipeline/RenderQueue.h"

namespace {

constexpr float kSamePoint = 1e-6f;

bool samePoint(const vec2<float>& a, const vec2<float>& b) {
  return std::fabs(a.x - b.x) < kSamePoint && std::fabs(a.y - b.y) < kSamePoint;
}

float cellIndex(float value, float side) {
  return std::floor(value / side);
}

using Builder = void (*)(PipelineItemSpec&, RenderQueue&, const PipelineBuilder::Parts&);

// The order of checks matters: per-part width wins over wide, and wide wins over outline, so those
// lines never reach an outline builder here. Unfilled areas without an outline, and unknown kinds,
// get no builder and build nothing.
Builder chooseBuilder(const PipelineItemSpec& spec) {
  const bool outline = spec.outlineWidth != 0.0f;
  switch (spec.kind) {
    case PipelineItemSpec::kPoints:
      return PipelineBuilder::buildPoints;
    case PipelineItemSpec::kLines:
      if (spec.byPartWidth) {
        return PipelineBuilder::buildLineListsByWidth;
      }
      if (spec.wide) {
        return PipelineBuilder::buildWideLines;
      }
      if (outline) {
        return spec.textured ? PipelineBuilder::buildTexturedLinesWithOutline
                             : PipelineBuilder::buildLinesWithOutline;
      }
      return spec.textured ? PipelineBuilder::buildTexturedLines : PipelineBuilder::buildLines;
    case PipelineItemSpec::kAreas:
      if (!spec.filled) {
        return outline ? PipelineBuilder::buildOutline : nullptr;
      }
      if (outline) {
        return spec.textured ? PipelineBuilder::buildTexturedAreasWithOutline
                             : PipelineBuilder::buildAreasWithOutline;
      }
      return spec.textured ? PipelineBuilder::buildTexturedAreas : PipelineBuilder::buildAreas;
    default:
      return nullptr;
  }
}

}  // namespace

const vec2<float>* PolylinePart::begin() const {
  // Answers null for a missing vector or a range that does not lie inside it.
  if (points == nullptr || first < 0 || end < first ||
      static_cast<std::size_t>(end) > points->size()) {
    return nullptr;
  }
  return points->data() + first;
}

bool PolylinePart::ringsFit() const {
  // A single ring fits whatever ringSizes holds. Several rings fit when their sizes sum to at most
  // the part's point count, so rings of 4 and 5 fit 9 points but not 8.
  if (ringCount == 1) {
    return true;
  }
  if (ringCount < 1 || ringSizes == nullptr) {
    return false;
  }
  int64_t total = 0;
  for (int ring = 0; ring < ringCount; ++ring) {
    total += ringSizes[ring];
  }
  return total <= pointCount();
}

void PipelineItemSpec::reset() {
  // The three vectors are moved out and back so that their buffers, and the capacity they hold,
  // survive the reset.
  std::vector<PolylinePart> keptParts = std::move(parts);
  std::vector<PolylinePart> keptMesh = std::move(meshParts);
  std::vector<vec2<float>> keptGrid = std::move(gridPoints);
  *this = PipelineItemSpec{};
  keptParts.clear();
  keptMesh.clear();
  keptGrid.clear();
  parts = std::move(keptParts);
  meshParts = std::move(keptMesh);
  gridPoints = std::move(keptGrid);
}

void PipelineItemSpec::addPolylinePart(const std::vector<vec2<float>>& points, float width,
                                       float offset, int first, int end,
                                       const uint16_t* indexBegin, const uint16_t* indexEnd,
                                       int ringCount, const uint16_t* ringSizes, float startZ,
                                       float endZ, float gridCell) {
  PolylinePart part;
  part.points = &points;
  part.width = width;
  part.offset = offset;
  part.first = first;
  part.end = end;
  part.indexBegin = indexBegin;
  part.indexEnd = indexEnd;
  part.ringCount = ringCount;
  part.ringSizes = ringSizes;
  part.startZ = startZ;
  part.endZ = endZ;
  // gridFirst and gridEnd bracket this part's points in gridPoints, which grows across every part
  // added.
  part.gridFirst = static_cast<int>(gridPoints.size());
  const vec2<float>* run = part.begin();
  if (run != nullptr && end > first) {
    // A cell below one unit (or no number) is a cell of one unit.
    const float side = gridCell >= 1.0f ? std::ceil(gridCell) : 1.0f;
    gridPoints.push_back(run[0]);
    const int count = end - first;
    // The first and last points are always kept. An inner point is kept when its grid cell differs
    // from that of the input point before it and it does not repeat the last kept point. With side
    // 10, points at x 1, 4, 12 and 15 keep 1, 12 and 15.
    for (int i = 1; i + 1 < count; ++i) {
      const bool otherCell = cellIndex(run[i].x, side) != cellIndex(run[i - 1].x, side) ||
                             cellIndex(run[i].y, side) != cellIndex(run[i - 1].y, side);
      if (otherCell && !samePoint(run[i], gridPoints.back())) {
        gridPoints.push_back(run[i]);
      }
    }
    // A one-point run is stored once, not twice.
    if (count > 1) {
      gridPoints.push_back(run[count - 1]);
    }
  }
  part.gridEnd = static_cast<int>(gridPoints.size());
  parts.push_back(part);
}

void PipelineItemSpec::build(RenderQueue& queue, const std::vector<PolylinePart>* buildParts) {
  // The byte bases are taken before the builder appends anything, so the helpers measure only this
  // build's data.
  vertexBytesBase = static_cast<uint32_t>(queue.vertices.size() * sizeof(float));
  indexBytesBase = static_cast<uint32_t>(queue.indices.size() * sizeof(uint16_t));
  scaledBaseWidth = baseWidth * scale;
  // Wide lines keep their line and outline widths unscaled; all other lines multiply them by
  // scale.
  const float widthScale = wide ? 1.0f : scale;
  scaledWidth = lineWidth * widthScale;
  scaledOutlineWidth = outlineWidth * widthScale;
  queue.zoomRangeMin = zoomRangeMin;
  queue.zoomRangeMax = zoomRangeMax;
  queue.density = density;
  // The segment records are cleared so that the queue's part indexing sees only this build's
  // parts.
  queue.segments.clear();
  if (Builder builder = chooseBuilder(*this)) {
    builder(*this, queue, buildParts != nullptr ? *buildParts : parts);
  }
}

bool simplifyPolyline(const vec2<float>* points, int count, float tolerance,
                      std::vector<vec2<float>>& out) {
  if (points == nullptr || count <= 0) {
    return false;
  }
  // The tolerance is rounded up to whole units, and a NaN or infinite tolerance gives 0. Output is
  // appended after anything already in `out`, and `start` marks where this run begins.
  const float t = std::isfinite(tolerance) ? std::ceil(tolerance) : 0.0f;
  const std::size_t start = out.size();
  out.push_back(points[0]);
  vec2<float> kept = points[0];
  for (int i = 1; i + 1 < count; ++i) {
    const vec2<float>& q = points[i];
    const vec2<float>& next = points[i + 1];
    const float inX = q.x - kept.x;
    const float inY = q.y - kept.y;
    const float outX = next.x - q.x;
    const float outY = next.y - q.y;
    // The turn is the angle between the incoming and outgoing directions, in degrees: 0 for a
    // straight run and near 180 for a reversal.
    const float turn =
        std::fabs(FastAtan2(inX * outY - inY * outX, inX * outX + inY * outY)) * 57.295776f;
    const float distance = std::hypot(inX, inY);
    // A point within tolerance of the last kept point is not added. Unless it nearly reverses (a
    // turn of 170 or more), it replaces the last output point, provided that point is not the
    // run's start.
    if (samePoint(q, kept) || distance <= t) {
      if (turn < 170.0f && out.size() > start + 1) {
        out.back() = q;
      }
      continue;
    }
    // A farther point is kept when it turns more than 0.5 degrees and either turns more than 10 or
    // lies more than ten tolerances away. With t = 2, a 5-degree bend 30 units on is kept, but the
    // same bend 15 units on is dropped.
    if (turn > 0.5f && (turn > 10.0f || distance > 10.0f * t)) {
      out.push_back(q);
      kept = q;
    }
  }
  const vec2<float>& last = points[count - 1];
  // If only the start survived, the last point that differs from it is added. The output therefore
  // has two points unless every point coincides or the run has a single point.
  if (out.size() == start + 1) {
    for (int i = count - 1; i > 0; --i) {
      if (!samePoint(points[i], points[0])) {
        out.push_back(points[i]);
        break;
      }
    }
  } else if (std::hypot(last.x - out.back().x, last.y - out.back().y) <= t) {
    out.back() = last;
  } else {
    out.push_back(last);
  }
  return true;
}
