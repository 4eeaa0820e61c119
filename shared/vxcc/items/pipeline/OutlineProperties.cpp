/*
 * Splits one per-zoom property table into a body table and an outline table, both fresh copies of
 * the input, so that a line's outline can be drawn as a separate, wider item under its body. The
 * caller's pointers are replaced, so other holders of the old table still see it unchanged.
 */
#include <memory>

#include "shared/vxcc/items/pipeline/PipelineBuilders.h"

namespace PipelineBuilder {

bool splitOutlineProperties(std::shared_ptr<const VXFeatureZoomTable>& fill,
                            std::shared_ptr<const VXFeatureZoomTable>& outline) {
  if (fill == nullptr) {
    outline = nullptr;
    return false;
  }
  auto bodies = std::make_shared<VXFeatureZoomTable>(*fill);
  auto outlines = std::make_shared<VXFeatureZoomTable>(*fill);
  bool outlined = false;
  for (std::size_t level = 0; level < outlines->size(); ++level) {
    VXFeatureProperties& entry = (*outlines)[level];
    const float o = entry.outlineWidth;
    if (o != 0.0f) {
      // A width of 4 with an outline of 1 gives an outline body 6 wide, one unit past the body on
      // each side.
      entry.width += 2.0f * o;
    } else if (level + 1 < outlines->size() && (*fill)[level + 1].outlineWidth != 0.0f) {
      // Between this level and the outlined next one the outline widens from that level's
      // body width rather than from nothing.
      entry.width = (*fill)[level + 1].width;
    } else {
      entry.width = 0.0f;
    }
    // Only a positive outline makes the answer true, although a negative one still widens its
    // level.
    outlined = outlined || o > 0.0f;
    entry.fillColor = entry.outlineColor;
    entry.outlineColor = GLColor::predefined(0);
    entry.outlineWidth = 0.0f;
    (*bodies)[level].outlineWidth = 0.0f;
  }
  fill = std::move(bodies);
  outline = std::move(outlines);
  return outlined;
}

}  // namespace PipelineBuilder
