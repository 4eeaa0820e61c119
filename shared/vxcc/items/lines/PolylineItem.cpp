/*
 * Draws one polyline item with the line shader programs. draw picks a program from the item's
 * vertex layout and style, sets its uniforms, binds the vertex streams and draws the ranges that
 * collectRanges leaves in `ranges`. Square lines then draw their caps; dashed lines go through
 * drawDashedSegments, which builds a per-draw stream of reduced dash distances. drawCaps and
 * drawDashedSegments rely on draw having set capUniforms[0] and filled `ranges` first. Every path
 * through draw ends by disabling the line attributes and returning to the fixed pipeline.
 */
#include "shared/vxcc/items/lines/PolylineItem.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "shared/vxcc/state/FrameCounters.h"
#include "shared/vxcc/state/ZoomScaleTable.h"
#include "shared/vxcc/style/gl/DashPatternAtlas.h"
#include "shared/vxcc/style/gl/ProgramDescription.h"
#include "shared/vxcc/style/gl/ShaderLibrary.h"
#include "shared/vxcc/style/gl/ShaderProgram.h"
#include "shared/vxcc/view/VXViewState.h"

namespace {

constexpr float kThinCapHalfWidth = 2.5f;
constexpr int kThinCapMinLevel = 16;

// Sets a uniform of the current program only; a missing program or slot is passed over.
void setUniform(ShaderLibrary& library, int slot, std::initializer_list<float> values) {
  if (ShaderProgram* program = library.currentProgram()) {
    if (opengl::IUniform* holder = program->uniform(slot)) {
      holder->set(values.begin(), static_cast<unsigned>(values.size()));
    }
  }
}

// The offset is a byte offset into the bound array buffer, passed as a pointer as
// glVertexAttribPointer takes it.
void pointer(GLuint location, int size, int32_t stride, uint32_t offset) {
  glEnableVertexAttribArray(location);
  glVertexAttribPointer(location, size, GL_FLOAT, GL_FALSE, stride,
                        reinterpret_cast<const void*>(static_cast<uintptr_t>(offset)));
}

// The first table level whose scale reaches the frame's; 20 when none does.
int zoomLevelOf(float scale) {
  for (int level = 0; level < static_cast<int>(ZoomScaleTable::kLevelCount); ++level) {
    if (ZoomScaleTable::scale(level) >= scale) {
      return level;
    }
  }
  return static_cast<int>(ZoomScaleTable::kLevelCount);
}

// Scales a quarter of a hundredth of a level apart dash alike, so dashes do not crawl.
float quantisedScale(float scale) {
  const float zero = ZoomScaleTable::scale(0);
  // Non-positive and NaN inputs come back unchanged, so log2 never sees them.
  if (!(zero > 0.0f) || !(scale > 0.0f)) {
    return scale;
  }
  // Floors log2(scale / zero) to hundredths: with zero 1 and scale 3, log2 is 1.585, floored to
  // 1.58, giving about 2.99, the same for every scale whose log2 lies in [1.58, 1.59).
  return zero * std::exp2(std::floor(std::log2(scale / zero) * 100.0f) / 100.0f);
}

void disableLineAttributes() {
  for (GLuint location : {kAttribTangents, kAttribLineCoord, kAttribSegment, kAttribAngles}) {
    glDisableVertexAttribArray(location);
  }
}

}  // namespace

PolylineItem::PolylineItem(uint32_t dimension, std::shared_ptr<const VXFeatureZoomTable> properties)
    : PipelineItem(GL_TRIANGLE_STRIP, dimension) {
  featureProperties = std::move(properties);
  // The item culls through collectRanges instead of leaving it to the pipeline.
  ownCulling = true;
}

std::shared_ptr<PolylineItem> PolylineItem::copyWithStyle(
    std::shared_ptr<const VXFeatureZoomTable> properties) const {
  // Copies every field, vertex layout included, and swaps in the new style table only.
  std::shared_ptr<PolylineItem> copy(new PolylineItem(*this));
  copy->featureProperties = std::move(properties);
  return copy;
}

int PolylineItem::programKind() const {
  // Order matters: a textured item uses the textured program whatever its pattern, an item without
  // angle or segment streams is a square line, and only then do pattern and blend mode choose; the
  // blend program is used only when the library has one.
  if (textured) {
    return SquareLineTextured;
  }
  if (angleSize == 0 && segmentSize == 0) {
    return SquareLine;
  }
  if (patternType == 1) {
    return outlineWidth > 0.0f ? DashedLineOutline : DashedLine;
  }
  if (blendMode == 1 && ShaderLibrary::instance().program(SolidLineBlend) != nullptr) {
    return SolidLineBlend;
  }
  return SolidLine;
}

const std::vector<std::pair<int32_t, int32_t>>& PolylineItem::collectRanges(
    const VXViewState& view) {
  ranges.clear();
  // Below kCulledDrawMinZoom, or for indexed items or items without a part index, the whole vertex
  // range is drawn in one call.
  if (view.zoom < kCulledDrawMinZoom || indexed || !hasPartIndex) {
    ranges.emplace_back(firstVertex, count);
    return ranges;
  }
  // No index of its own: the view's visible area.
  visibleRanges(viewArea(view, viewBoxIndex < 0 ? 0 : 6 + viewBoxIndex), ranges);
  return ranges;
}

void PolylineItem::draw(const VXViewState& view, const GLColor* given) {
  ShaderLibrary& library = ShaderLibrary::instance();
  const int kind = programKind();
  // Changes program only when the current kind differs.
  if (library.currentKind() != kind) {
    library.useProgram(kind);
  }
  const bool dashed = patternType == 1;
  // The quantised value feeds both the scale uniform and the dash period in drawDashedSegments.
  const float scale = dashed ? quantisedScale(view.scale) : view.scale;
  setUniform(library, kSlotScale, {scale});
  // A positive width is at least one pixel; zero stays zero and leads to the return below.
  float screenWidth = width > 0.0f ? std::fmax(1.0f, width) : 0.0f;
  float screenOutline = outlineWidth;
  GLColor screenOutlineColour = outlineColour;
  computeScreenGeometry(view.view3D != 0, view.scale, screenWidth, screenOutline,
                        screenOutlineColour);
  const float half = screenWidth / 2.0f;
  lineUniforms[0] = half;
  // The cap half width never drops below half a pixel; drawCaps compares it with
  // kThinCapHalfWidth.
  capUniforms[0] = std::fmax(half, 0.5f);
  setUniform(library, kSlotLineOffset, {lineOffset});
  setUniform(library, kSlotUniforms,
             {lineUniforms[0], lineUniforms[1], lineUniforms[2], lineUniforms[3]});
  const GLColor& shown = given != nullptr ? *given : drawColour;
  // Runs on every exit so the next item finds no line attributes left enabled and the fixed
  // pipeline bound.
  const auto finish = [&library]() {
    disableLineAttributes();
    if (library.currentKind() != FixedPipeline) {
      library.useProgram(FixedPipeline);
    }
  };
  // Nothing is drawn for zero width, or for a transparent line colour without a visible outline.
  if (half == 0.0f || (shown.a == 0.0f && (screenOutline == 0.0f || screenOutlineColour.a == 0.0f))) {
    finish();
    return;
  }
  library.setClientState(kClientPositionArray, 1);
  glVertexAttribPointer(kAttribPosition, flat ? 2 : static_cast<GLint>(dimension), GL_FLOAT,
                        GL_FALSE, stride,
                        reinterpret_cast<const void*>(static_cast<uintptr_t>(positionOffset)));
  pointer(kAttribTangents, tangentSize, stride, tangentOffset);
  pointer(kAttribLineCoord, lineCoordSize, stride, lineCoordOffset);
  library.setColor(shown.r, shown.g, shown.b, shown.a);
  // Must come before drawRanges and drawDashedSegments, which both read `ranges`.
  collectRanges(view);
  FrameCounters& counters = FrameCounters::instance();
  const auto drawRanges = [&]() {
    for (const auto& [first, rangeCount] : ranges) {
      drawRange(first, rangeCount);
      counters.drawCalls.fetch_add(1, std::memory_order_relaxed);
      counters.elements.fetch_add(static_cast<uint64_t>(rangeCount), std::memory_order_relaxed);
    }
  };
  if (textured) {
    pointer(kAttribSegment, segmentSize, stride, segmentOffset);
    // Tiling follows the scale floored to tenths: scale 2.37 gives tiling[0] × 2.3.
    setUniform(library, kSlotTiling,
               {tiling[0] * std::floor(view.scale * 10.0f) * 0.1f, tiling[1]});
    glBindTexture(GL_TEXTURE_2D, texture);
    drawRanges();
  } else if (angleSize == 0 && segmentSize == 0) {
    drawRanges();
    // Caps go after the line and leave the LineCap program current; finish then switches back.
    drawCaps(view);
  } else {
    pointer(kAttribAngles, angleSize, stride, angleOffset);
    setUniform(library, kSlotOutlineWidth, {screenOutline});
    if (screenOutline != 0.0f) {
      setUniform(library, kSlotOutlineColor, {screenOutlineColour.r, screenOutlineColour.g,
                                              screenOutlineColour.b, screenOutlineColour.a});
    }
    if (dashed) {
      drawDashedSegments(screenWidth, screenOutline, scale);
    } else {
      drawRanges();
    }
  }
  finish();
}

void PolylineItem::drawCaps(const VXViewState& view) {
  if (capCount <= 0) {
    return;
  }
  // Caps under 2.5 pixels of half width are skipped below zoom level 16.
  if (capUniforms[0] < kThinCapHalfWidth && zoomLevelOf(view.scale) < kThinCapMinLevel) {
    return;
  }
  ShaderLibrary& library = ShaderLibrary::instance();
  library.useProgram(LineCap);
  setUniform(library, kSlotScale, {view.scale});
  // The fourth cap uniform carries the pattern type.
  setUniform(library, kSlotUniforms,
             {capUniforms[0], capUniforms[1], capUniforms[2], static_cast<float>(patternType)});
  setUniform(library, kSlotLineOffset, {lineOffset});
  glVertexAttribPointer(kAttribPosition, flat ? 2 : static_cast<GLint>(dimension), GL_FLOAT,
                        GL_FALSE, capStride,
                        reinterpret_cast<const void*>(static_cast<uintptr_t>(capOffset)));
  pointer(kAttribTangents, capTangentSize, capStride, capTangentOffset);
  pointer(kAttribLineCoord, capLineCoordSize, capStride, capLineCoordOffset);
  library.prepareDraw();
  glDrawArrays(capPrimitive, 0, capCount);
  FrameCounters& counters = FrameCounters::instance();
  counters.drawCalls.fetch_add(1, std::memory_order_relaxed);
  counters.elements.fetch_add(static_cast<uint64_t>(capCount), std::memory_order_relaxed);
}

void PolylineItem::drawDashedSegments(float screenWidth, float screenOutline, float scale) {
  // Nothing is drawn without a current atlas or a non-empty source range that lies within the
  // source.
  DashPatternAtlas* atlas = DashPatternAtlas::current();
  if (segmentStart >= segmentEnd || segmentSource == nullptr || atlas == nullptr ||
      segmentEnd > segmentSource->size()) {
    return;
  }
  // The row is the atlas row count times dashSettings[1], rounded: 16 rows and 0.25 select row 4.
  const int row = static_cast<int>(std::lround(static_cast<float>(atlas->rows()) * dashSettings[1]));
  atlas->setCurrentRow(row);
  atlas->bind();
  ShaderLibrary& library = ShaderLibrary::instance();
  setUniform(library, kSlotDashSettings,
             {dashSettings[0], dashSettings[1], dashSettings[2], dashSettings[3]});
  // The pattern period in the units of the segment distances: the line plus both outlines, times
  // the row's period, divided by the scale.
  const float period =
      scale > 0.0f ? (screenWidth + 2.0f * screenOutline) * atlas->period(row) / scale : 0.0f;
  const std::size_t values = segmentEnd - segmentStart;
  segmentBuffer.assign(values, 0.0f);
  // Starts at the second group of six, so the first six values stay 0, as does a trailing group
  // shorter than six. Each full group takes the distance at its first vertex reduced modulo the
  // period: 25 with period 10 becomes 5.
  for (std::size_t quad = 6; quad + 6 <= values; quad += 6) {
    const float v = (*segmentSource)[segmentStart + quad];
    const float reduced = period > 0.0f ? v - period * std::floor(v / period) : v;
    std::fill_n(segmentBuffer.begin() + static_cast<std::ptrdiff_t>(quad), 6, reduced);
  }
  // Unbinds the array buffer so the pointer below refers to segmentBuffer in client memory, then
  // restores the previous binding; segmentBuffer is a member, so it outlives the draw calls.
  GLint bound = 0;
  glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &bound);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  glEnableVertexAttribArray(kAttribSegment);
  glVertexAttribPointer(kAttribSegment, 1, GL_FLOAT, GL_FALSE, 0, segmentBuffer.data());
  glBindBuffer(GL_ARRAY_BUFFER, static_cast<GLuint>(bound));
  FrameCounters& counters = FrameCounters::instance();
  for (const auto& [first, rangeCount] : ranges) {
    // Ranges stay inside the item's vertices, which the buffer covers one value each.
    if (static_cast<std::size_t>(first) + static_cast<std::size_t>(rangeCount) > values) {
      continue;
    }
    drawRange(first, rangeCount);
    counters.drawCalls.fetch_add(1, std::memory_order_relaxed);
    counters.elements.fetch_add(static_cast<uint64_t>(rangeCount), std::memory_order_relaxed);
  }
}
