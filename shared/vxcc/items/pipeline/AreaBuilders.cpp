/*
 * Builds filled areas into a render queue. Pre-triangulated mesh parts come first as one indexed
 * item, then the other parts pass through processGeometryPart into one strip item, each optionally
 * followed by an outline. An outline is either a wide line built by buildLineStrip from a style
 * whose fill colour and width are the outline's, or thin GL_LINES. The spec's byte bases are
 * advanced between items so each item addresses only the vertices and indices appended for it.
 */
#include <limits>

#include "shared/vxcc/base/log/EngineLog.h"
#include "shared/vxcc/base/geometry/AreaPartFill.h"
#include "shared/vxcc/base/geometry/LineListBuilders.h"
#include "shared/vxcc/items/pipeline/PipelineBuilders.h"
#include "shared/vxcc/items/pipeline/PipelineItem.h"
#include "shared/vxcc/items/pipeline/RenderQueue.h"

namespace PipelineBuilder {

namespace {

// Appends the pre-triangulated parts; answers whether any vertices and indices were added.
bool appendMeshParts(PipelineItemSpec& spec, RenderQueue& queue, bool textured) {
  // A mesh vertex holds x and y, plus two zeroed texture floats when textured.
  const uint32_t floatsPerVertex = textured ? 4 : 2;
  bool appended = false;
  for (const PolylinePart& part : spec.meshParts) {
    const vec2<float>* points = part.begin();
    if (points == nullptr || part.indexBegin == nullptr || part.indexEnd < part.indexBegin) {
      continue;
    }
    // vertexBase counts the vertices already appended after the item's base; each of the part's
    // local indices is shifted by it.
    const std::size_t vertexBase =
        (queue.vertices.size() - spec.vertexBytesBase / 4) / floatsPerVertex;
    const std::size_t highest = vertexBase + static_cast<std::size_t>(part.pointCount());
    // 16-bit indices cannot reach past 65,535: such a part would draw wrong triangles.
    if (highest > std::numeric_limits<uint16_t>::max() + std::size_t{1}) {
      engineLogError(EngineLogModule::MapRenderer,
                     "A pre-triangulated area of %d points is not built: the queue holds %zu "
                     "vertices already",
                     part.pointCount(), vertexBase);
      continue;
    }
    // A single index past the part's points skips the whole part before anything is appended.
    bool indicesFit = true;
    for (const uint16_t* index = part.indexBegin; index != part.indexEnd; ++index) {
      indicesFit = indicesFit && *index < part.pointCount();
    }
    if (!indicesFit) {
      continue;
    }
    PartRange segment = openSegment(queue, spec.vertexBytesBase, spec.indexBytesBase,
                                    floatsPerVertex);
    // firstIndex counts the indices after the item's index base, two bytes each.
    segment.firstIndex = static_cast<uint32_t>(queue.indices.size() - spec.indexBytesBase / 2);
    for (int i = 0; i < part.pointCount(); ++i) {
      queue.vertices.push_back(points[i].x);
      queue.vertices.push_back(points[i].y);
      if (textured) {
        queue.vertices.push_back(0.0f);
        queue.vertices.push_back(0.0f);
      }
    }
    for (const uint16_t* index = part.indexBegin; index != part.indexEnd; ++index) {
      queue.indices.push_back(static_cast<uint16_t>(vertexBase + *index));
    }
    segment.indexCount = static_cast<uint32_t>(part.indexEnd - part.indexBegin);
    closeSegment(queue, segment);
    // A part counts as appended only if it had both points and indices.
    appended = appended || (part.pointCount() > 0 && part.indexEnd != part.indexBegin);
  }
  return appended;
}

std::shared_ptr<PipelineItem> fillItem(PipelineItemSpec& spec, RenderQueue& queue, bool textured) {
  // Positions take two floats; the textured stride of 16 bytes leaves the texture coordinates at
  // byte 8.
  auto item = std::make_shared<PipelineItem>(GL_TRIANGLE_STRIP, 2);
  applyCommonSettings(*item, spec.fillColour, spec.vertexBytesBase, textured ? 16 : 8, queue,
                      spec.featureStyle);
  if (textured) {
    item->textured = true;
    item->texture = spec.texture.name;
    item->texCoordOffset = spec.vertexBytesBase + 8;
  }
  return item;
}

void advanceBases(PipelineItemSpec& spec, const RenderQueue& queue) {
  spec.vertexBytesBase = static_cast<uint32_t>(queue.vertices.size() * sizeof(float));
  spec.indexBytesBase = static_cast<uint32_t>(queue.indices.size() * sizeof(uint16_t));
}

void buildFills(PipelineItemSpec& spec, RenderQueue& queue, const Parts& parts, bool textured,
                bool outlined) {
  // The mesh item starts at spec.indexBytesBase and counts every index appended since then, across
  // all mesh parts.
  queue.segments.clear();
  if (appendMeshParts(spec, queue, textured)) {
    auto mesh = fillItem(spec, queue, textured);
    mesh->indexed = true;
    mesh->indexOffset = spec.indexBytesBase;
    mesh->count = static_cast<int32_t>(queue.indices.size() - spec.indexBytesBase / 2);
    handOver(queue, std::move(mesh), spec.indexParts);
    if (outlined) {
      buildOutline(spec, queue, spec.meshParts);
    }
  }
  // The bases move past the mesh and its outline, so the area item starts after them.
  advanceBases(spec, queue);
  if (parts.empty()) {
    return;
  }
  queue.segments.clear();
  // The texture scale becomes the pattern size, truncated to an int; untextured areas pass 0.
  const int patternSize = textured ? static_cast<int>(spec.texture.scale) : 0;
  const uint32_t floatsPerVertex = textured ? 4 : 2;
  for (const PolylinePart& part : parts) {
    PartRange segment = openSegment(queue, spec.vertexBytesBase, spec.indexBytesBase,
                                    floatsPerVertex);
    AreaPart<float> area{part.points, part.first, part.end, part.ringCount, part.ringSizes};
    processGeometryPart(queue.vertices, area, patternSize, queue.origin.x, queue.origin.y,
                        nullptr);
    closeSegment(queue, segment);
  }
  handOver(queue, fillItem(spec, queue, textured), spec.indexParts);
  if (outlined) {
    // The bases are advanced before the outline, so its vertices start after the area's.
    advanceBases(spec, queue);
    buildOutline(spec, queue, parts);
  }
}

}  // namespace

void buildAreas(PipelineItemSpec& spec, RenderQueue& queue, const Parts& parts) {
  buildFills(spec, queue, parts, false, false);
}

void buildTexturedAreas(PipelineItemSpec& spec, RenderQueue& queue, const Parts& parts) {
  buildFills(spec, queue, parts, true, false);
}

void buildAreasWithOutline(PipelineItemSpec& spec, RenderQueue& queue, const Parts& parts) {
  buildFills(spec, queue, parts, false, true);
}

void buildTexturedAreasWithOutline(PipelineItemSpec& spec, RenderQueue& queue,
                                   const Parts& parts) {
  buildFills(spec, queue, parts, true, true);
}

// A wide outline copies each zoom entry with the outline colour as fill, the outline width as
// width and no outline of its own, then builds plain lines without offsets or texture. Afterwards
// only params.colour goes back to the fill colour. A thin outline appends line vertices for each
// part and draws GL_LINES at the scaled outline width.
void buildOutline(PipelineItemSpec& spec, RenderQueue& queue, const Parts& parts) {
  if (parts.empty()) {
    return;
  }
  if (spec.wide) {
    LineBuildParams& params = spec.lineParams;
    if (spec.featureStyle != nullptr) {
      auto outlineStyle = std::make_shared<VXFeatureZoomTable>(*spec.featureStyle);
      for (VXFeatureProperties& entry : *outlineStyle) {
        entry.fillColor = entry.outlineColor;
        entry.width = entry.outlineWidth;
        entry.outlineWidth = 0.0f;
      }
      params.featureProperties = std::move(outlineStyle);
    }
    params.style = spec.lineStyleBlock;
    params.dimension = spec.dimension;
    params.colour = &spec.outlineColour;
    params.outlineColour = &spec.outlineColour;
    params.width = spec.scaledOutlineWidth;
    params.outlineWidth = 0.0f;
    params.textured = false;
    params.useOffsets = false;
    params.indexParts = spec.indexParts;
    buildLineStrip(params, queue, parts);
    params.colour = &spec.fillColour;
    return;
  }
  queue.segments.clear();
  for (const PolylinePart& part : parts) {
    PartRange segment = openSegment(queue, spec.vertexBytesBase, spec.indexBytesBase, 2);
    const vec2<float>* points = part.begin();
    // A part without usable points still opens and closes a segment, one with no vertices.
    if (points != nullptr && part.pointCount() > 0 && part.ringsFit()) {
      if (part.ringCount == 1) {
        appendOutlineLineVertices<float>(queue.vertices, points, part.pointCount(), nullptr);
      } else {
        appendMultiRingOutlineVertices<float>(queue.vertices, points, part.ringCount,
                                              part.ringSizes, nullptr);
      }
    }
    closeSegment(queue, segment);
  }
  auto item = std::make_shared<PipelineItem>(GL_LINES, 2);
  applyCommonSettings(*item, spec.outlineColour, spec.vertexBytesBase, 8, queue,
                      spec.scaledFeatureStyle);
  item->lineWidth = spec.scaledOutlineWidth;
  handOver(queue, std::move(item), spec.indexParts);
}

}  // namespace PipelineBuilder
