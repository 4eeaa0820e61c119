/*
 * Builds points and thin line lists from a spec into a render queue. Each part's points are
 * appended to the queue's vertex array between openSegment and closeSegment. Then one or two
 * PipelineItems that describe the appended range are created from the spec's vertex base. Plain
 * lines use 8-byte (x, y) or 12-byte three-dimensional vertices. Textured lines use 16-byte
 * vertices whose texture coordinates start 8 bytes in. The outlined builders draw the same
 * vertices twice, with the outline wider by two scaled outline widths. Every builder clears the
 * queue's segment records first; all except the width-sorted one stop at an empty part list.
 */
#include <algorithm>

#include "shared/vxcc/base/geometry/LineListBuilders.h"
#include "shared/vxcc/base/geometry/SimplifiedPolyline.h"
#include "shared/vxcc/items/pipeline/PipelineBuilders.h"
#include "shared/vxcc/items/pipeline/PipelineItem.h"
#include "shared/vxcc/items/pipeline/RenderQueue.h"

namespace PipelineBuilder {

namespace {

// These are bytes per vertex: plain 2D lines hold two floats, and textured lines hold four (the
// position, then the texture coordinates).
constexpr int32_t kPlainStride = 8;
constexpr int32_t kTexturedStride = 16;

// Positions of plain line lists: (x, y), or (x, y, 0) in three dimensions.
int32_t lineListStride(int dimension) {
  return dimension == 3 ? 12 : kPlainStride;
}

template <typename Append>
void appendParts(PipelineItemSpec& spec, RenderQueue& queue, const Parts& parts,
                 uint32_t floatsPerVertex, Append append) {
  // Every part opens and closes a segment, even an empty or out-of-range one. `append` runs only
  // when the part's range lies within its points and holds at least one point.
  for (const PolylinePart& part : parts) {
    PartRange segment = openSegment(queue, spec.vertexBytesBase, spec.indexBytesBase,
                                    floatsPerVertex);
    if (const vec2<float>* points = part.begin(); points != nullptr && part.pointCount() > 0) {
      append(part, points);
    }
    closeSegment(queue, segment);
  }
}

std::shared_ptr<PipelineItem> lineItem(PipelineItemSpec& spec, RenderQueue& queue, int dimension,
                                       int32_t stride, float width, const GLColor& colour,
                                       std::shared_ptr<const VXFeatureZoomTable> properties) {
  // The width passed in is used as the item's width, not the spec's own, so callers can give the
  // outline and the per-width runs their own widths.
  auto item = std::make_shared<PipelineItem>(GL_LINES, static_cast<uint32_t>(dimension));
  applyCommonSettings(*item, colour, spec.vertexBytesBase, stride, queue, std::move(properties));
  item->lineWidth = width;
  return item;
}

void makeTextured(PipelineItem& item, const PipelineItemSpec& spec) {
  item.textured = true;
  item.texture = spec.texture.name;
  item.texCoordOffset = spec.vertexBytesBase + 8;
}

void appendTexturedParts(PipelineItemSpec& spec, RenderQueue& queue, const Parts& parts) {
  // The texture scale, truncated to an int, is the pattern length: a scale of 2.7 gives 2.
  const int patternLength = static_cast<int>(spec.texture.scale);
  appendParts(spec, queue, parts, 4, [&](const PolylinePart& part, const vec2<float>* points) {
    appendTexturedLineVertices<float>(queue.vertices, queue.vertices, points, part.pointCount(),
                                      patternLength, 0, nullptr);
  });
}

void appendLineLists(PipelineItemSpec& spec, RenderQueue& queue, const Parts& parts) {
  // Floats per vertex: 8 / 4 = 2, or 12 / 4 = 3 in three dimensions.
  const auto floats = static_cast<uint32_t>(lineListStride(spec.dimension) / 4);
  appendParts(spec, queue, parts, floats, [&](const PolylinePart& part, const vec2<float>* points) {
    appendLineListVertices<float>(queue.vertices, points, part.pointCount(),
                                  spec.dimension == 3 ? 1 : 0, nullptr);
  });
}

}  // namespace

void buildPoints(PipelineItemSpec& spec, RenderQueue& queue, const Parts& parts) {
  queue.segments.clear();
  if (parts.empty()) {
    return;
  }
  appendParts(spec, queue, parts, 2, [&](const PolylinePart& part, const vec2<float>* points) {
    appendSimplifiedPolyline<float>(queue.vertices, points, part.pointCount(),
                                    static_cast<int>(spec.scaledWidth), nullptr);
  });
  // The point item is pushed straight onto the pending front list; it does not go through
  // addPipelineItem here.
  auto item = std::make_shared<PipelineItem>(GL_POINTS, 2);
  applyCommonSettings(*item, spec.fillColour, spec.vertexBytesBase, kPlainStride, queue, nullptr);
  item->lineWidth = spec.scaledWidth;
  queue.pendingFrontItems.push_back(std::move(item));
}

void buildLineListsByWidth(PipelineItemSpec& spec, RenderQueue& queue, const Parts& parts) {
  // Sorting a copy groups the parts by width, and the stable sort keeps each width's parts in
  // their original order. Each run of equal widths becomes one item whose width is the scaled base
  // width times the part width. For example, parts of widths 2, 1, 2 give a width-1 item, then a
  // width-2 item that holds both width-2 parts.
  Parts sorted = parts;
  std::stable_sort(sorted.begin(), sorted.end(), [](const PolylinePart& a, const PolylinePart& b) {
    return a.width < b.width;
  });
  std::size_t runStart = 0;
  while (runStart < sorted.size()) {
    std::size_t runEnd = runStart + 1;
    while (runEnd < sorted.size() && sorted[runEnd].width == sorted[runStart].width) {
      ++runEnd;
    }
    queue.segments.clear();
    const Parts run(sorted.begin() + static_cast<std::ptrdiff_t>(runStart),
                    sorted.begin() + static_cast<std::ptrdiff_t>(runEnd));
    appendLineLists(spec, queue, run);
    auto item = lineItem(spec, queue, spec.dimension, lineListStride(spec.dimension),
                         spec.scaledBaseWidth * sorted[runStart].width, spec.fillColour,
                         spec.scaledFeatureStyle);
    handOver(queue, std::move(item), spec.indexParts);
    // The next run's vertices and indices start where this run ended, so each run's item begins
    // after the previous one's data.
    spec.vertexBytesBase = static_cast<uint32_t>(queue.vertices.size() * sizeof(float));
    spec.indexBytesBase = static_cast<uint32_t>(queue.indices.size() * sizeof(uint16_t));
    runStart = runEnd;
  }
}

void buildTexturedLinesWithOutline(PipelineItemSpec& spec, RenderQueue& queue,
                                   const Parts& parts) {
  queue.segments.clear();
  if (parts.empty()) {
    return;
  }
  appendTexturedParts(spec, queue, parts);
  // Both items use the same vertex range, and only the body is textured. The outline is handed
  // over first, with false as the last argument.
  auto outline = lineItem(spec, queue, 2, kTexturedStride,
                          spec.scaledWidth + 2.0f * spec.scaledOutlineWidth, spec.outlineColour,
                          spec.scaledFeatureStyle);
  auto body = lineItem(spec, queue, 2, kTexturedStride, spec.scaledWidth, spec.fillColour,
                       spec.scaledFeatureStyle);
  makeTextured(*body, spec);
  handOver(queue, std::move(outline), spec.indexParts, false);
  handOver(queue, std::move(body), spec.indexParts, true);
}

void buildLinesWithOutline(PipelineItemSpec& spec, RenderQueue& queue, const Parts& parts) {
  queue.segments.clear();
  if (parts.empty()) {
    return;
  }
  appendLineLists(spec, queue, parts);
  const int32_t stride = lineListStride(spec.dimension);
  auto body = lineItem(spec, queue, spec.dimension, stride, spec.scaledWidth, spec.fillColour,
                       spec.scaledFeatureStyle);
  // Here the body is handed over before the outline, the reverse of the textured builder's order.
  // In both builders the last argument is true for the body and false for the outline.
  auto outline = lineItem(spec, queue, spec.dimension, stride,
                          spec.scaledWidth + 2.0f * spec.scaledOutlineWidth, spec.outlineColour,
                          spec.scaledFeatureStyle);
  handOver(queue, std::move(body), spec.indexParts, true);
  handOver(queue, std::move(outline), spec.indexParts, false);
}

void buildTexturedLines(PipelineItemSpec& spec, RenderQueue& queue, const Parts& parts) {
  queue.segments.clear();
  if (parts.empty()) {
    return;
  }
  appendTexturedParts(spec, queue, parts);
  auto item = lineItem(spec, queue, 2, kTexturedStride, spec.scaledWidth, spec.fillColour,
                       spec.scaledFeatureStyle);
  makeTextured(*item, spec);
  handOver(queue, std::move(item), spec.indexParts);
}

void buildLines(PipelineItemSpec& spec, RenderQueue& queue, const Parts& parts) {
  queue.segments.clear();
  if (parts.empty()) {
    return;
  }
  const int32_t stride = lineListStride(spec.dimension);
  appendParts(spec, queue, parts, static_cast<uint32_t>(stride / 4),
              [&](const PolylinePart& part, const vec2<float>* points) {
                // With part offsets, each part's vertices are built with that part's own offset.
                if (spec.partOffsets) {
                  appendOffsetLineListVertices<float>(queue.vertices, points, part.pointCount(),
                                                      part.offset, spec.dimension == 3 ? 1 : 0,
                                                      nullptr);
                } else {
                  appendLineListVertices<float>(queue.vertices, points, part.pointCount(),
                                                spec.dimension == 3 ? 1 : 0, nullptr);
                }
              });
  auto item = lineItem(spec, queue, spec.dimension, stride, spec.scaledWidth, spec.fillColour,
                       spec.scaledFeatureStyle);
  handOver(queue, std::move(item), spec.indexParts);
}

}  // namespace PipelineBuilder
