/*
 * Builds the render queue for a drive hull from its rings: the points are made relative to a given
 * origin, filled as one crack-free triangle strip when the style fills polygons, and outlined
 * through the builder's line spec when it outlines them. The attribute style is looked up by the
 * view's zoom, and nothing is built without a style, a record or consistent ring sizes. All queue
 * writes happen under the builder's buildLock, starting with a cleared queue and ending with the
 * queue marked dirty.
 */
#include "shared/vxcc/items/tiles/DriveHullGeometry.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <memory>
#include <mutex>

#include "shared/vxcc/base/geometry/CrackFreeStrip.h"
#include "shared/vxcc/base/numbers/SaturatingTruncate.h"
#include "shared/vxcc/items/pipeline/PipelineItem.h"
#include "shared/vxcc/items/pipeline/RenderQueue.h"
#include "shared/vxcc/items/tiles/TileRenderBuilder.h"
#include "shared/vxcc/style/StyleCollection.h"
#include "shared/vxcc/style/StyleContent.h"
#include "shared/vxcc/view/VXViewState.h"

namespace {

constexpr std::size_t kFramePoints = 4;
// Outlines are built for the closest zoom, whose widths the view scales.
constexpr uint32_t kOutlineStyleZoom = 18;

}  // namespace

void buildDriveHullGeometry(TileRenderBuilder& builder, RenderQueue& queue,
                            const std::vector<vec2<int32_t>>& points,
                            const std::vector<uint16_t>& ringSizes, const VXViewState& view,
                            int32_t originX, int32_t originY) {
  uint64_t ringTotal = 0;
  for (const uint16_t size : ringSizes) {
    ringTotal += size;
  }
  // More than four points are needed because index kFramePoints is read below; the ring sizes must
  // add up to exactly the point count.
  if (points.size() <= kFramePoints || ringSizes.empty() || ringTotal != points.size()) {
    return;
  }
  StyleCollection* style = builder.style();
  if (style == nullptr) {
    return;
  }
  // The zoom is truncated and clamped into the uint16 range the style lookup takes.
  const int zoom = std::clamp(saturatingTruncate(view.zoom), 0, 0xFFFF);
  const std::shared_ptr<const VXStyle> record = style->findStyle(
      StyleCollection::StyleMap::AttributeStyles, kDriveHullStyleCode, static_cast<uint16_t>(zoom));
  if (record == nullptr) {
    return;
  }

  // One spare slot for the closing point.
  std::vector<vec2<int>> relative;
  relative.reserve(points.size() + 1);
  for (const vec2<int32_t>& point : points) {
    // Subtracted in double and saturated so a far point does not wrap.
    relative.emplace_back(saturatingTruncate(static_cast<double>(point.x) - originX),
                          saturatingTruncate(static_cast<double>(point.y) - originY));
  }
  // Closes the outline: its first point once more.
  relative.push_back(relative[kFramePoints]);

  // Held to the end of the function, so the builder's shared lineSpec and styleZoom are also used
  // under it.
  std::lock_guard building(builder.buildLock);
  queue.clear();
  buildCrackFreePolygonStrip(queue.vertices, relative.data(), static_cast<int>(ringSizes.size()),
                             ringSizes.data());
  if (record->polygon.fill) {
    auto item = std::make_shared<PipelineItem>(GL_TRIANGLE_STRIP, 2);
    item->firstVertex = 0;
    // Two floats per vertex, so the count is half the floats written.
    item->count = static_cast<int32_t>(queue.vertices.size() / 2);
    item->colour = record->polygon.fillColor.value;
    item->drawColour = record->polygon.fillColor.value;
    queue.addPipelineItem(std::move(item), true);
  }
  if (record->polygon.outline) {
    // A copy of the record with fill turned off goes to the line spec; the shared record stays
    // unchanged.
    VXStyle outline = *record;
    outline.polygon.fill = false;
    // The builder's style zoom is set to 18 before the spec reads the style and is not restored
    // afterwards.
    builder.styleZoom = kOutlineStyleZoom;
    const std::shared_ptr<const StyleContent> content = style->snapshot();
    PipelineItemSpec& spec = builder.lineSpec;
    bool filled = false;
    if (spec.fromStyle(outline, builder.buildContext(content.get()), true, filled)) {
      std::vector<vec2<float>> outlinePoints;
      outlinePoints.reserve(relative.size());
      for (const vec2<int>& point : relative) {
        outlinePoints.emplace_back(static_cast<float>(point.x), static_cast<float>(point.y));
      }
      spec.addPolylinePart(outlinePoints, 0.0f, 0.0f, static_cast<int>(ringSizes.front()),
                           static_cast<int>(points.size()), nullptr, nullptr,
                           static_cast<int>(ringSizes.size() - 1), ringSizes.data() + 1);
      spec.build(queue);
      // Parts are cleared after building so the shared spec starts empty on its next use.
      spec.parts.clear();
    }
  }
  // Marked dirty even when no item was added, since the queue was cleared.
  queue.dirty = 1;
}
