/*
 * Draws pipeline items through the shader library's fixed pipeline. setupDraw binds the attribute
 * pointers and derives the frame's width and colour from the per-zoom properties. draw then issues
 * one call for the whole item, while drawVisibleParts queries the part index and issues one call
 * per merged range. buildPartIndex runs when the item joins its queue and turns the queue's
 * segment records into clipped parts for the k-d tree. visibleRanges keeps the parts found for an
 * enlarged query box between frames, and the frame counters record draw calls and elements.
 */
#include "shared/vxcc/items/pipeline/PipelineItem.h"

#include <algorithm>
#include <cmath>

#include "shared/vxcc/base/numbers/SaturatingTruncate.h"
#include "shared/vxcc/items/pipeline/RenderQueue.h"
#include "shared/vxcc/state/FrameCounters.h"
#include "shared/vxcc/state/ZoomScaleTable.h"
#include "shared/vxcc/style/gl/ProgramDescription.h"
#include "shared/vxcc/style/gl/ShaderLibrary.h"
#include "shared/vxcc/view/VXViewState.h"

namespace {

constexpr int kLastZoomLevel = 18;

// Triangle outlines have no outline colour of their own.
GLColor sharedOutlineColour;

// Blends each channel linearly: t = 0 gives low and t = 1 gives high.
GLColor mix(const GLColor& low, const GLColor& high, float t) {
  return {low.r + (high.r - low.r) * t, low.g + (high.g - low.g) * t,
          low.b + (high.b - low.b) * t, low.a + (high.a - low.a) * t};
}

// Adds in 64 bits and clamps to the int32 range, so a box grown near the edge of coordinate space
// saturates instead of wrapping.
int32_t saturatingAdd(int32_t value, int64_t delta) {
  return static_cast<int32_t>(
      std::clamp<int64_t>(static_cast<int64_t>(value) + delta, INT32_MIN, INT32_MAX));
}

// The extent is inclusive, so low 10 and high 12 give 3. It is 64-bit so that a full int32 span
// does not overflow.
int64_t extent(int32_t low, int32_t high) {
  return static_cast<int64_t>(high) - low + 1;
}

ItemBox toItemBox(const MercatorBox& box) {
  return ItemBox(box.minX, box.minY, box.maxX, box.maxY);
}

// With a buffer bound, GL takes attribute and index offsets in pointer form; this converts a byte
// offset into that form.
const void* byteOffset(uint32_t offset) {
  return reinterpret_cast<const void*>(static_cast<uintptr_t>(offset));
}

}  // namespace

PipelineItem::PipelineItem(GLenum primitiveMode, uint32_t dimensionCount)
    : primitive(primitiveMode), dimension(dimensionCount) {}

void PipelineItem::computeScreenGeometry(bool view3D, float scale, float& width,
                                         float& outlineWidth, GLColor& outlineColour) {
  // The fade applies even when the item has no properties, and the alpha is clamped to 0..1.
  drawColour.a = std::clamp(colour.a * fade, 0.0f, 1.0f);
  if (featureProperties == nullptr) {
    return;
  }
  const float zoomZeroScale = ZoomScaleTable::scale(0);
  // The zoom is log2 of the scale relative to zoom 0's scale, so a scale 8 times zoom 0's gives z
  // = 3. A zero scale gives -inf and a negative one gives NaN; both leave every output as the
  // caller passed it.
  const double z = std::log2(static_cast<double>(scale) / zoomZeroScale);
  if (!std::isfinite(z)) {
    return;
  }
  // The zoom is rounded down to tenths, so 12.37 becomes 12.3, giving lower 12 and upper 13. Both
  // are clamped to 0..18, so the table is indexed up to level 18.
  const double e = std::floor(10.0 * z) / 10.0;
  const int lower = std::clamp(saturatingTruncate(std::floor(e)), 0, kLastZoomLevel);
  const int upper = std::clamp(saturatingTruncate(std::ceil(e)), 0, kLastZoomLevel);
  const VXFeatureProperties& low = (*featureProperties)[static_cast<std::size_t>(lower)];
  const VXFeatureProperties& high = (*featureProperties)[static_cast<std::size_t>(upper)];
  const float lowFactor = view3D ? low.factor3D : 1.0f;
  const float lowOutlineFactor = view3D ? low.outlineFactor3D : 1.0f;
  // Widths count only when both neighbouring levels have one. In every case the caller's width is
  // overwritten here, so a line width passed in survives only when there are no properties or the
  // zoom is not finite.
  const bool hasWidths = low.width != 0.0f && high.width != 0.0f;
  if (!hasWidths) {
    width = 0.0f;
    outlineWidth = 0.0f;
  } else {
    width = lowFactor * low.width;
    outlineWidth = lowOutlineFactor * low.outlineWidth;
  }
  // At a whole zoom, or when clamping puts both levels on one, this returns before any colour is
  // taken from the table. drawColour then keeps colour times fade, and no thin-line adjustment
  // happens.
  if (lower == upper) {
    return;
  }
  // The levels always differ by 1 here, so t is the fractional part of e: e = 12.3 gives t = 0.3.
  const auto t = static_cast<float>((e - lower) / (upper - lower));
  if (hasWidths) {
    const float highFactor = view3D ? high.factor3D : 1.0f;
    const float highOutlineFactor = view3D ? high.outlineFactor3D : 1.0f;
    width += (highFactor * high.width - width) * t;
    outlineWidth += (highOutlineFactor * high.outlineWidth - outlineWidth) * t;
  }
  // When the low level has no width, the colour jumps to the high level's fill instead of
  // blending.
  drawColour = low.width != 0.0f ? mix(low.fillColor, high.fillColor, t) : high.fillColor;
  drawColour.a *= fade;
  if (outlineWidth != 0.0f) {
    outlineColour = mix(low.outlineColor, high.outlineColor, t);
    outlineColour.a *= fade;
    // An outline thinner than one pixel is drawn one pixel wide with its alpha scaled down: 0.4
    // becomes width 1 with alpha times 0.4. Lines thinner than a pixel are handled the same way
    // below.
    if (outlineWidth < 1.0f) {
      outlineColour.a *= outlineWidth;
      outlineWidth = 1.0f;
    }
  }
  if (width > 0.0f && width < 1.0f) {
    drawColour.a *= width;
    width = 1.0f;
  }
}

void PipelineItem::setupDraw(bool view3D, float scale, const GLColor* given) {
  ShaderLibrary& library = ShaderLibrary::instance();
  library.setClientState(kClientPositionArray, 1);
  // Attribute 0 is the position. Flat items pass only two components, whatever their dimension.
  glVertexAttribPointer(0, flat ? 2 : static_cast<GLint>(dimension), GL_FLOAT, GL_FALSE, stride,
                        byteOffset(positionOffset));
  float outlineWidth = 0.0f;
  // Relies on the GL primitive values: GL_TRIANGLES and above are triangle modes, GL_LINES up to
  // them are line modes, and below is GL_POINTS.
  if (primitive >= GL_TRIANGLES) {
    float width = 0.0f;
    // For triangles only the derived draw colour is used; the width result is discarded.
    computeScreenGeometry(view3D, scale, width, outlineWidth, sharedOutlineColour);
  } else if (primitive >= GL_LINES) {
    // A NaN line width means one pixel. A width computed as 0 leaves the current GL line width
    // unchanged.
    float width = std::isnan(lineWidth) ? 1.0f : lineWidth;
    computeScreenGeometry(view3D, scale, width, outlineWidth, sharedOutlineColour);
    if (width != 0.0f) {
      glLineWidth(width);
    }
  } else {
    library.setPointSize(std::isnan(lineWidth) ? 1.0f : lineWidth);
  }
  if (textured) {
    library.setClientState(kClientTexCoordArray, 1);
    // Attribute 2 carries texture coordinates. A zero texture name keeps whatever texture is
    // already bound.
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, byteOffset(texCoordOffset));
    if (texture != 0) {
      glBindTexture(GL_TEXTURE_2D, texture);
    }
  } else {
    library.setClientState(kClientTexCoordArray, 0);
  }
  // An offset of 0 means no per-vertex colour, so a colour array placed at byte 0 would be treated
  // as absent.
  if (colourOffset != 0) {
    library.setClientState(kClientColorArray, 1);
    glVertexAttribPointer(3, 4, GL_FLOAT, GL_FALSE, stride, byteOffset(colourOffset));
  } else {
    library.setClientState(kClientColorArray, 0);
    // The draw colour is known only once the frame's geometry is computed.
    const GLColor& shown = given != nullptr ? *given : drawColour;
    library.setColor(shown.r, shown.g, shown.b, shown.a);
  }
}

void PipelineItem::drawRange(int32_t first, int32_t rangeCount) const {
  ShaderLibrary::instance().prepareDraw();
  if (indexed) {
    // Indices are 16-bit, so the element index is doubled into bytes: first = 10 reads from
    // indexOffset + 20.
    glDrawElements(primitive, rangeCount, GL_UNSIGNED_SHORT,
                   byteOffset(indexOffset + 2u * static_cast<uint32_t>(first)));
  } else {
    glDrawArrays(primitive, first, rangeCount);
  }
}

void PipelineItem::finishDraw() const {
  ShaderLibrary& library = ShaderLibrary::instance();
  library.setClientState(kClientTexCoordArray, 0);
  library.setClientState(kClientColorArray, 0);
}

void PipelineItem::draw(const VXViewState& view, const GLColor* given) {
  // Empty items skip setup, drawing and the counters.
  if (count == 0) {
    return;
  }
  const bool view3D = view.view3D != 0;
  setupDraw(view3D, view.scale, given);
  ShaderLibrary& library = ShaderLibrary::instance();
  const bool alphaTexture = textureFormat == GL_ALPHA;
  // Alpha-only textures switch to the alpha program, and the plain fixed program is restored
  // afterwards for later items.
  if (alphaTexture) {
    library.useProgram(FixedPipelineAlpha);
  }
  // Indexed items always draw from indexOffset; firstVertex applies only to array draws.
  if (indexed) {
    ShaderLibrary::instance().prepareDraw();
    glDrawElements(primitive, count, GL_UNSIGNED_SHORT, byteOffset(indexOffset));
  } else {
    drawRange(firstVertex, count);
  }
  if (alphaTexture) {
    library.useProgram(FixedPipeline);
  }
  finishDraw();
  FrameCounters& counters = FrameCounters::instance();
  counters.drawCalls.fetch_add(1, std::memory_order_relaxed);
  counters.elements.fetch_add(static_cast<uint64_t>(count), std::memory_order_relaxed);
}

ItemBox PipelineItem::viewArea(const VXViewState& view, int32_t area) {
  return toItemBox(view.visibleAreas[static_cast<std::size_t>(
      std::clamp(area, 0, VXViewState::kVisibleAreaCount - 1))]);
}

void PipelineItem::visibleRanges(const ItemBox& viewBox, Ranges& out) {
  out.clear();
  if (!viewBox.valid()) {
    return;
  }
  const int64_t viewWidth = extent(viewBox.minimum.x, viewBox.maximum.x);
  const int64_t viewHeight = extent(viewBox.minimum.y, viewBox.maximum.y);
  // The cached parts are reused while the view lies inside the last query box and covers at least
  // a quarter of its area. A 100×100 view inside a 200×200 box is reused, since 4·10000 ≥ 40000,
  // but a 90×90 view gives 32400 and forces a new query.
  const bool reuse =
      queryBox_.valid() && queryBox_.contains(viewBox) &&
      4.0 * static_cast<double>(viewWidth) * static_cast<double>(viewHeight) >=
          static_cast<double>(extent(queryBox_.minimum.x, queryBox_.maximum.x)) *
              static_cast<double>(extent(queryBox_.minimum.y, queryBox_.maximum.y));
  if (!reuse) {
    // Grown by half the view, so that small pans reuse the parts found.
    const auto grow =
        static_cast<int64_t>(0.5 * static_cast<double>(std::min(viewWidth, viewHeight)));
    queryBox_ = ItemBox(saturatingAdd(viewBox.minimum.x, -grow),
                        saturatingAdd(viewBox.minimum.y, -grow),
                        saturatingAdd(viewBox.maximum.x, grow),
                        saturatingAdd(viewBox.maximum.y, grow));
    visibleParts_->clear();
    visibleUnion_ = ItemBox();
    partIndex_->query(queryBox_, *visibleParts_);
    // Sorting by first element puts the parts in buffer order, which the merge below needs.
    std::sort(visibleParts_->begin(), visibleParts_->end(),
              [](const PartInItem& a, const PartInItem& b) { return a.first < b.first; });
    for (const PartInItem& part : *visibleParts_) {
      visibleUnion_.add(part.box);
    }
  }
  // The union of the cached boxes rejects the whole item at once before any part is tested.
  if (visibleParts_->empty() || !visibleUnion_.overlaps(viewBox)) {
    return;
  }
  FrameCounters& counters = FrameCounters::instance();
  int64_t openFirst = 0;
  int64_t openEnd = -1;
  for (const PartInItem& part : *visibleParts_) {
    counters.partsTested.fetch_add(1, std::memory_order_relaxed);
    if (!part.box.overlaps(viewBox)) {
      continue;
    }
    const int64_t partEnd = static_cast<int64_t>(part.first) + part.count;
    // A part that starts at most kMergeGap elements past the open range extends it, and the
    // elements in the gap are drawn too. For example, an open range [0, 100) and a part at 130
    // with 20 elements give [0, 150).
    if (openEnd >= 0 && part.first <= openEnd + kMergeGap) {
      openEnd = std::max(openEnd, partEnd);
      continue;
    }
    if (openEnd >= 0) {
      out.emplace_back(static_cast<int32_t>(openFirst), static_cast<int32_t>(openEnd - openFirst));
    }
    openFirst = part.first;
    openEnd = partEnd;
  }
  if (openEnd >= 0) {
    out.emplace_back(static_cast<int32_t>(openFirst), static_cast<int32_t>(openEnd - openFirst));
  }
}

int PipelineItem::drawVisibleParts(const VXViewState& view, const GLColor* given) {
  if (count == 0) {
    return 0;
  }
  // Far views and items without an index draw whole, and the answer is then the item's full count.
  if (view.zoom < kCulledDrawMinZoom || !hasPartIndex) {
    draw(view, given);
    return count;
  }
  Ranges ranges;
  visibleRanges(viewArea(view, viewBoxIndex < 0 ? 0 : 6 + viewBoxIndex), ranges);
  if (ranges.empty()) {
    return 0;
  }
  setupDraw(view.view3D != 0, view.scale, given);
  int64_t drawn = 0;
  // Setup runs once, then each merged range gets its own draw call.
  for (const auto& [first, rangeCount] : ranges) {
    drawRange(first, rangeCount);
    drawn += rangeCount;
  }
  FrameCounters& counters = FrameCounters::instance();
  counters.drawCalls.fetch_add(ranges.size(), std::memory_order_relaxed);
  counters.elements.fetch_add(static_cast<uint64_t>(drawn), std::memory_order_relaxed);
  finishDraw();
  return static_cast<int>(drawn);
}

bool PipelineItem::intersects(const ItemBox& box) const {
  // An item without valid bounds counts as possibly visible anywhere. With an index, only an
  // overlap with an actual part box counts, which is a finer test than the bounds.
  if (!bounds.valid()) {
    return true;
  }
  if (!partIndex_->empty()) {
    std::vector<PartInItem> found;
    partIndex_->query(box, found);
    return !found.empty();
  }
  return bounds.overlaps(box);
}

void PipelineItem::buildPartIndex(const RenderQueue& queue) {
  // Short items, points, items without a stride, queues styled below the culling zoom, and queues
  // whose bounds are invalid or a single point get no index. drawVisibleParts then draws them
  // whole.
  if (count < kPartIndexMinElements || stride == 0 || primitive == GL_POINTS ||
      queue.styleZoom < static_cast<int32_t>(kCulledDrawMinZoom) || !queue.bounds.valid() ||
      queue.bounds.minimum == queue.bounds.maximum) {
    return;
  }
  // Parts stay within the item's own range, so no draw reaches past what it was built with.
  const int64_t rangeFirst = indexed ? 0 : firstVertex;
  const int64_t rangeEnd = rangeFirst + count;
  std::vector<PartInItem> parts;
  parts.reserve(queue.segments.size());
  for (const PartRange& segment : queue.segments) {
    // Segments are measured in indices or vertices to match how the item draws. Each part is
    // clipped to the item's range, so an item covering [100, 200) and a segment [180, 240) give
    // the part [180, 200).
    const int64_t first = indexed ? int64_t{segment.firstIndex} : int64_t{segment.firstVertex};
    const int64_t end = first + (indexed ? int64_t{segment.indexCount} : int64_t{segment.vertexCount});
    const int64_t clippedFirst = std::max(first, rangeFirst);
    const int64_t clippedEnd = std::min(end, rangeEnd);
    if (clippedEnd <= clippedFirst) {
      continue;
    }
    PartInItem part;
    part.first = static_cast<int32_t>(clippedFirst);
    part.count = static_cast<int32_t>(clippedEnd - clippedFirst);
    part.box = queue.absoluteBox(segment);
    parts.push_back(part);
  }
  // The item takes the queue's bounds only when an index is built.
  bounds = queue.bounds;
  partIndex_->build(std::move(parts));
  hasPartIndex = true;
}

std::size_t PipelineItem::indexBytes() const {
  // Counts the cached vector's capacity, not its size, because capacity is the memory held.
  return visibleParts_->capacity() * sizeof(PartInItem) + partIndex_->memorySize();
}
