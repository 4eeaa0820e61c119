/*
 * Builds wide-line geometry into a render queue and wraps each group of parts as a PolylineItem.
 * buildWideLines copies the spec into its line parameters; for dashed styles it first thins each
 * ring into its own single-ring part. buildLineStrip groups parts by offset when offsets are used,
 * and refreshes the byte bases after each group so the next item starts past the vertices and
 * indices of the one before. buildPolylineItem picks six-vertex segment geometry or a plain strip,
 * adds cap triangles to capped strips, and records buffer offsets, widths and colours for the
 * draw. With a separate outline, the body is built without outline width and a wider copy is
 * queued as a back item.
 */
#include <algorithm>
#include <cmath>

#include "shared/vxcc/items/pipeline/PipelineBuilders.h"
#include "shared/vxcc/items/lines/PolylineGeometry.h"
#include "shared/vxcc/items/lines/PolylineItem.h"
#include "shared/vxcc/items/pipeline/RenderQueue.h"
#include "shared/vxcc/style/gl/DashPatternAtlas.h"
#include "shared/vxcc/style/gl/GLCapabilities.h"

namespace PipelineBuilder {

namespace {

// Byte bases mark where the next item's vertices and 16-bit indices start in the queue;
// segmentBase is a count of dash distances, not bytes.
void refreshBases(LineBuildParams& params, const RenderQueue& queue) {
  params.vertexBytesBase = static_cast<uint32_t>(queue.vertices.size() * sizeof(float));
  params.indexBytesBase = static_cast<uint32_t>(queue.indices.size() * sizeof(uint16_t));
  params.segmentBase = static_cast<uint32_t>(queue.segmentArray.size());
}

// One run per ring of the part, or the whole part.
template <typename Visit>
void forEachRun(const PolylinePart& part, Visit visit) {
  // Nothing is visited for a null start, an empty part or ring sizes that don't fit; a single ring
  // is visited whole in one call.
  const vec2<float>* points = part.begin();
  if (points == nullptr || part.pointCount() <= 0 || !part.ringsFit()) {
    return;
  }
  if (part.ringCount == 1) {
    visit(points, part.pointCount());
    return;
  }
  // Rings lie end to end: with ring sizes 4 and 3 the runs start at points 0 and 4.
  int start = 0;
  for (int ring = 0; ring < part.ringCount; ++ring) {
    visit(points + start, static_cast<int>(part.ringSizes[ring]));
    start += part.ringSizes[ring];
  }
}

// The width also caps the alpha, so a line of width 0.5 with alpha 1 gets alpha 0.5; the result
// stays within 0 to 1.
float clampedAlpha(float width, float alpha) {
  return std::clamp(std::fmin(width, alpha), 0.0f, 1.0f);
}

// Built-in patterns answer their own row; the custom row asks the current atlas to add the custom
// pattern, or answers -1 when there is no atlas.
int dashRow(const LineStyleBlock& style) {
  if (style.dashPatternIndex != LineStyleBlock::kCustomPatternRow) {
    return style.dashPatternIndex;
  }
  DashPatternAtlas* atlas = DashPatternAtlas::current();
  const int row = atlas != nullptr ? atlas->addPattern(style.customDashPattern) : -1;
  // A pattern the atlas refuses draws solid.
  return row;
}

// Builds one group into one item; answers the item, or null when nothing was built.
std::shared_ptr<PolylineItem> buildPolylineItem(LineBuildParams& params, RenderQueue& queue,
                                                const Parts& parts) {
  // Cleared first, so the segments opened below are the only ones present when the item is handed
  // over.
  queue.segments.clear();
  // A local copy, so the fallbacks below change only this build and leave params.style as the
  // caller set it.
  LineStyleBlock style = params.style;
  GLCapabilities& capabilities = GLCapabilities::instance();
  // Without dash-line or custom-blend support the line falls back to pattern 0 and blend mode 0.
  if (capabilities.feature(eFeatureDashLine) == 0) {
    style.patternType = 0;
  }
  if (capabilities.feature(eFeatureCustomBlend) == 0) {
    style.blendMode = 0;
  }
  int row = -1;
  // A dashed style whose row can't be had also falls back, so from here on dashed means a usable
  // row exists.
  if (style.patternType == LineStyleBlock::kDashed) {
    row = dashRow(style);
    if (row < 0) {
      style.patternType = 0;
    }
  }
  const bool dashed = style.patternType == LineStyleBlock::kDashed;
  // The drawn width takes in the outline on both sides and is never below one: width 3 with
  // outline 1 draws 5, and width 0.4 without an outline draws 1.
  const float total = params.width + 2.0f * params.outlineWidth;
  const float drawWidth = std::fmax(1.0f, total);
  // Any dimension other than 3 is built as 2.
  const int d = params.dimension == 3 ? 3 : 2;
  auto item = std::make_shared<PolylineItem>(static_cast<uint32_t>(d), params.featureProperties);
  // Textured lines always use the strip; otherwise dashes, joins or an outline call for the
  // segment layout, drawn as separate triangles.
  const bool segmentGeometry =
      !params.textured && (dashed || style.joinMode != 0 || params.outlineWidth != 0.0f);
  uint32_t floatsPerVertex = 0;
  if (segmentGeometry) {
    // Each segment vertex holds d position floats and six more: line coordinates at d, the tangent
    // at d+2 and the angle at d+4, two floats each; for d=2 that is 8 floats, or 32 bytes.
    floatsPerVertex = static_cast<uint32_t>(6 + d);
    for (const PolylinePart& part : parts) {
      PartRange segment =
          openSegment(queue, params.vertexBytesBase, params.indexBytesBase, floatsPerVertex);
      forEachRun(part, [&](const vec2<float>* points, int count) {
        // Dash distances go into the queue's segment array only for dashed lines.
        appendSegmentQuads(queue.vertices, dashed ? &queue.segmentArray : nullptr, points, count,
                           d, part.startZ, part.endZ);
      });
      closeSegment(queue, segment);
    }
  } else {
    // Each strip vertex holds d position floats, a line coordinate at d, a tangent at d+1 and,
    // when textured, one more float at d+2 that the segment attribute reads.
    floatsPerVertex = static_cast<uint32_t>(d + 2 + (params.textured ? 1 : 0));
    // The advance is the texture value over its scale over the width: value 8, scale 2 and width 4
    // give 1. It is 0 when the line is untextured or the scale or width is zero.
    const float advance = params.textured && params.texture.scale != 0.0f && params.width != 0.0f
                              ? static_cast<float>(params.texture.value) / params.texture.scale /
                                    params.width
                              : 0.0f;
    for (const PolylinePart& part : parts) {
      PartRange segment =
          openSegment(queue, params.vertexBytesBase, params.indexBytesBase, floatsPerVertex);
      forEachRun(part, [&](const vec2<float>* points, int count) {
        appendStripVertices(queue.vertices, points, count, d, advance, part.startZ, part.endZ);
      });
      closeSegment(queue, segment);
    }
  }
  // The stride is in bytes, four per float.
  const int32_t stride = static_cast<int32_t>(floatsPerVertex * 4);
  applyCommonSettings(*item, *params.colour, params.vertexBytesBase, stride, queue,
                      params.featureProperties);
  // Only plain untextured strips with a start or end cap get cap triangles. They are appended
  // after every strip vertex, so capOffset marks where they start.
  if (!segmentGeometry && !params.textured && (style.startCap != 0 || style.endCap != 0)) {
    item->capOffset = static_cast<uint32_t>(queue.vertices.size() * sizeof(float));
    int caps = 0;
    for (const PolylinePart& part : parts) {
      forEachRun(part, [&](const vec2<float>* points, int count) {
        caps += appendCapVertices(queue.vertices, points, count, d, part.startZ, part.endZ);
      });
    }
    // Each cap vertex holds d position floats, a line coordinate at d and a tangent at d+1, one
    // float each.
    item->capStride = (d + 2) * 4;
    item->capCount = caps;
    item->capPrimitive = GL_TRIANGLES;
    item->capTangentOffset = item->capOffset + static_cast<uint32_t>((d + 1) * 4);
    item->capLineCoordOffset = item->capOffset + static_cast<uint32_t>(d * 4);
    item->capTangentSize = 1;
    item->capLineCoordSize = 1;
    // The cap half width is at least 0.5; the start and end cap kinds follow it as floats.
    item->capUniforms = {std::fmax(drawWidth / 2.0f, 0.5f), static_cast<float>(style.startCap),
                         static_cast<float>(style.endCap)};
  }
  item->patternType = style.patternType;
  item->blendMode = style.blendMode;
  item->primitive = segmentGeometry ? GL_TRIANGLES : GL_TRIANGLE_STRIP;
  item->lineWidth = drawWidth;
  item->halfWidth = drawWidth / 2.0f;
  item->lineUniforms = {drawWidth / 2.0f, static_cast<float>(style.joinMode),
                        static_cast<float>(style.startCap), static_cast<float>(style.endCap)};
  const uint32_t base = params.vertexBytesBase;
  item->lineCoordOffset = base + static_cast<uint32_t>(d * 4);
  // In a strip the tangent follows one line-coordinate float; in segment geometry it follows two.
  item->tangentOffset = base + static_cast<uint32_t>((d + (segmentGeometry ? 2 : 1)) * 4);
  if (segmentGeometry) {
    item->lineCoordSize = 2;
    item->tangentSize = 2;
    item->angleSize = 2;
    item->angleOffset = base + static_cast<uint32_t>((d + 4) * 4);
    // Segment geometry reads a per-vertex segment value only when dashed.
    item->segmentSize = dashed ? 1 : 0;
  } else {
    item->lineCoordSize = 1;
    item->tangentSize = 1;
    if (params.textured) {
      item->segmentSize = 1;
      item->segmentOffset = base + static_cast<uint32_t>((d + 2) * 4);
    }
  }
  if (dashed) {
    DashPatternAtlas* atlas = DashPatternAtlas::current();
    // The dash row is passed as a fraction of the atlas height: row 3 of 8 rows gives 0.375.
    // Without an atlas, rows counts as 1.
    const float rows = atlas != nullptr ? static_cast<float>(atlas->rows()) : 1.0f;
    item->dashSettings = {0.0f, static_cast<float>(row) / rows,
                          static_cast<float>(style.dashStartCap),
                          static_cast<float>(style.dashEndCap)};
    // The item's dash distances are the ones this build appended, from segmentBase up to the
    // array's current end; segmentBuffer gets one zero for each.
    item->segmentStart = params.segmentBase;
    item->segmentEnd = static_cast<uint32_t>(queue.segmentArray.size());
    item->segmentSource = &queue.segmentArray;
    item->segmentBuffer.assign(item->segmentEnd - item->segmentStart, 0.0f);
  }
  const GLColor& colour = *params.colour;
  // With no outline colour given, the outline takes the body colour.
  const GLColor& outline = params.outlineColour != nullptr ? *params.outlineColour : colour;
  // drawColour keeps the colour as given, while colour carries the width-clamped alpha.
  item->colour = {colour.r, colour.g, colour.b, clampedAlpha(params.width, colour.a)};
  item->drawColour = colour;
  item->width = params.width;
  item->outlineWidth = params.outlineWidth;
  item->outlineColour = {outline.r, outline.g, outline.b, clampedAlpha(params.width, outline.a)};
  if (params.textured) {
    item->textured = true;
    item->texture = params.texture.name;
    item->tiling = {params.texture.tilingX, params.texture.tilingY};
  }
  // lineOffset is set only when parts carry offsets; buildLineStrip sets params.offset for each
  // group.
  if (params.useOffsets) {
    item->lineOffset = params.offset;
  }
  handOver(queue, item, params.indexParts);
  return item;
}

// The body is built with zero outline width and the body's zoom properties. The params are then
// restored so later groups see the caller's values. The outline is a member-wise copy of the body,
// made wider and queued among the back items.
void buildOutlinedStrip(LineBuildParams& params, RenderQueue& queue, const Parts& parts) {
  const std::shared_ptr<const VXFeatureZoomTable> properties = params.featureProperties;
  std::shared_ptr<const VXFeatureZoomTable> bodyProperties = properties;
  std::shared_ptr<const VXFeatureZoomTable> outlineProperties;
  const bool levelsOutlined = splitOutlineProperties(bodyProperties, outlineProperties);
  const float outlineWidth = params.outlineWidth;
  params.outlineWidth = 0.0f;
  params.featureProperties = bodyProperties;
  std::shared_ptr<PolylineItem> body = buildPolylineItem(params, queue, parts);
  params.outlineWidth = outlineWidth;
  params.featureProperties = properties;
  // No outline is made when the body built nothing, or when neither the zoom levels nor the
  // outline width ask for one.
  if (body == nullptr || (!levelsOutlined && outlineWidth == 0.0f)) {
    return;
  }
  auto outline = body->copyWithStyle(std::move(outlineProperties));
  const GLColor& colour = params.outlineColour != nullptr ? *params.outlineColour : body->colour;
  outline->colour = colour;
  outline->drawColour = colour;
  // The outline spans the body plus the outline on both sides, at least 1: width 3 with outline 1
  // gives 5.
  const float width = std::fmax(1.0f, params.width + 2.0f * outlineWidth);
  outline->lineWidth = width;
  outline->width = width;
  outline->halfWidth = width / 2.0f;
  outline->lineUniforms[0] = width / 2.0f;
  queue.pendingBackItems.push_back(std::move(outline));
}

void buildGroup(LineBuildParams& params, RenderQueue& queue, const Parts& parts) {
  if (params.separateOutline) {
    buildOutlinedStrip(params, queue, parts);
  } else {
    buildPolylineItem(params, queue, parts);
  }
}

}  // namespace

// Without offsets all parts form one group. With offsets, parts are stably sorted by offset, and
// each run of equal offsets becomes one item that takes that offset and the width of the run's
// first part. Offsets 0, 2, 0 give the groups {0, 0} and {2}. params.width is restored at the end.
void buildLineStrip(LineBuildParams& params, RenderQueue& queue, const Parts& parts) {
  refreshBases(params, queue);
  if (!params.useOffsets) {
    buildGroup(params, queue, parts);
    return;
  }
  Parts sorted = parts;
  std::stable_sort(sorted.begin(), sorted.end(), [](const PolylinePart& a, const PolylinePart& b) {
    return a.offset < b.offset;
  });
  const float width = params.width;
  std::size_t runStart = 0;
  while (runStart < sorted.size()) {
    std::size_t runEnd = runStart + 1;
    while (runEnd < sorted.size() && sorted[runEnd].offset == sorted[runStart].offset) {
      ++runEnd;
    }
    params.offset = sorted[runStart].offset;
    params.width = sorted[runStart].width;
    buildGroup(params, queue,
               Parts(sorted.begin() + static_cast<std::ptrdiff_t>(runStart),
                     sorted.begin() + static_cast<std::ptrdiff_t>(runEnd)));
    // Refreshed after each group so the next item's offsets start after what this one appended.
    refreshBases(params, queue);
    runStart = runEnd;
  }
  params.width = width;
}

// The spec's values are copied into spec.lineParams, which keeps them after this call.
void buildWideLines(PipelineItemSpec& spec, RenderQueue& queue, const Parts& parts) {
  LineBuildParams& params = spec.lineParams;
  params.style = spec.lineStyleBlock;
  params.width = spec.scaledWidth;
  params.outlineWidth = spec.scaledOutlineWidth;
  params.featureProperties = spec.featureStyle;
  params.dimension = spec.dimension;
  params.textured = spec.textured;
  params.texture = spec.texture;
  params.useOffsets = spec.partOffsets;
  params.indexParts = spec.indexParts;
  params.colour = &spec.fillColour;
  params.outlineColour = &spec.outlineColour;
  if (spec.lineStyleBlock.patternType != LineStyleBlock::kDashed) {
    buildLineStrip(params, queue, parts);
    return;
  }
  // Dashes follow the line's length, so tiny wiggles are thinned out first.
  const float tolerance =
      spec.scaledBaseWidth != 0.0f
          ? (spec.scaledWidth + 2.0f * spec.scaledOutlineWidth) * 0.75f / spec.scaledBaseWidth
          : 0.0f;
  // The tolerance is the full drawn width times 0.75 over the base width: width 4, outline 1 and
  // base 2 give 2.25. It is 0 when the base width is 0.
  std::vector<std::vector<vec2<float>>> thinned;
  Parts runs;
  for (const PolylinePart& part : parts) {
    // Ringless parts are skipped in both passes, so run counts the same runs in the same order as
    // thinned.
    if (part.ringCount == 0) {
      continue;
    }
    forEachRun(part, [&](const vec2<float>* points, int count) {
      thinned.emplace_back();
      simplifyPolyline(points, count, tolerance, thinned.back());
    });
  }
  // Parts refer to the thinned runs, which stay in place from here on.
  std::size_t run = 0;
  for (const PolylinePart& part : parts) {
    if (part.ringCount == 0) {
      continue;
    }
    // Each run becomes its own single-ring part that points at its thinned copy, with first and
    // end spanning the whole copy.
    forEachRun(part, [&](const vec2<float>*, int) {
      PolylinePart copy = part;
      copy.points = &thinned[run];
      copy.first = 0;
      copy.end = static_cast<int>(thinned[run].size());
      copy.ringCount = 1;
      copy.ringSizes = nullptr;
      runs.push_back(copy);
      ++run;
    });
  }
  // thinned has to outlive this call, since every part in runs points into it.
  buildLineStrip(params, queue, runs);
}

}  // namespace PipelineBuilder
