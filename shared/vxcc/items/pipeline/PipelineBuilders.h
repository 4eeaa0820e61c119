#pragma once

#include <memory>
#include <vector>

#include "shared/vxcc/base/geometry/PartRange.h"
#include "shared/vxcc/items/pipeline/PipelineItemRecipe.h"

class PipelineItem;
class RenderQueue;

// The builders PipelineItemSpec::build chooses from; each appends vertices, one segment
// record per part and its items to the queue.
namespace PipelineBuilder {

using Parts = std::vector<PolylinePart>;

void buildPoints(PipelineItemSpec& spec, RenderQueue& queue, const Parts& parts);
void buildLineListsByWidth(PipelineItemSpec& spec, RenderQueue& queue, const Parts& parts);
void buildWideLines(PipelineItemSpec& spec, RenderQueue& queue, const Parts& parts);
void buildTexturedLinesWithOutline(PipelineItemSpec& spec, RenderQueue& queue, const Parts& parts);
void buildLinesWithOutline(PipelineItemSpec& spec, RenderQueue& queue, const Parts& parts);
void buildTexturedLines(PipelineItemSpec& spec, RenderQueue& queue, const Parts& parts);
void buildLines(PipelineItemSpec& spec, RenderQueue& queue, const Parts& parts);
void buildTexturedAreasWithOutline(PipelineItemSpec& spec, RenderQueue& queue, const Parts& parts);
void buildAreasWithOutline(PipelineItemSpec& spec, RenderQueue& queue, const Parts& parts);
void buildTexturedAreas(PipelineItemSpec& spec, RenderQueue& queue, const Parts& parts);
void buildAreas(PipelineItemSpec& spec, RenderQueue& queue, const Parts& parts);
void buildOutline(PipelineItemSpec& spec, RenderQueue& queue, const Parts& parts);

// Wide lines of the params' settings: groups by offset when asked, outlines as separate
// items when the params say so.
void buildLineStrip(LineBuildParams& params, RenderQueue& queue, const Parts& parts);

// Shared by the builders.

// Opens a segment record at the queue's current vertex count.
PartRange openSegment(const RenderQueue& queue, uint32_t vertexBytesBase,
                      uint32_t indexBytesBase, uint32_t floatsPerVertex);
void closeSegment(RenderQueue& queue, PartRange& segment);
// Vertex bytes appended since `vertexBytesBase`.
uint32_t appendedBytes(const RenderQueue& queue, uint32_t vertexBytesBase);
// Colour, offset, range and properties every builder's item takes.
void applyCommonSettings(PipelineItem& item, const GLColor& colour, uint32_t vertexBytesBase,
                         int32_t stride, const RenderQueue& queue,
                         std::shared_ptr<const VXFeatureZoomTable> properties);
// Through the part index into the front list, or straight into it without one.
void handOver(RenderQueue& queue, std::shared_ptr<PipelineItem> item, bool indexParts,
              bool front = true);

// Splits per-zoom properties for a line whose outline is drawn as items of its own under the
// bodies: `fill` becomes a private copy without outlines; `outline` a copy of it whose
// levels draw the outline as a body of their own (width w + 2o in the outline colour; a level
// without outline takes the next level's width when that one has an outline, else 0).
// Answers whether any level has an outline. A null `fill` leaves both null.
bool splitOutlineProperties(std::shared_ptr<const VXFeatureZoomTable>& fill,
                            std::shared_ptr<const VXFeatureZoomTable>& outline);

}  // namespace PipelineBuilder
