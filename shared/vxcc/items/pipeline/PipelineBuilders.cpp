/*
 * Helpers that the item builders share. Segment records bracket each part's vertices in the queue.
 * The common settings take an item's colour, vertex offset and element count from the bytes
 * appended since the build began. handOver sends a finished item either through the queue's part
 * indexing or into its pending lists.
 */
#include "shared/vxcc/items/pipeline/PipelineBuilders.h"

#include "shared/vxcc/items/pipeline/PipelineItem.h"
#include "shared/vxcc/items/pipeline/RenderQueue.h"

namespace PipelineBuilder {

PartRange openSegment(const RenderQueue& queue, uint32_t vertexBytesBase,
                      uint32_t indexBytesBase, uint32_t floatsPerVertex) {
  PartRange segment;
  segment.vertexBytesBase = vertexBytesBase;
  segment.indexBytesBase = indexBytesBase;
  openPartRange(&segment, queue.vertices, floatsPerVertex);
  return segment;
}

void closeSegment(RenderQueue& queue, PartRange& segment) {
  closePartRange(&segment, queue.vertices);
  queue.addSegment(segment);
}

uint32_t appendedBytes(const RenderQueue& queue, uint32_t vertexBytesBase) {
  const auto total = static_cast<uint32_t>(queue.vertices.size() * sizeof(float));
  // Answers 0 instead of wrapping when the queue holds no more bytes than the base.
  return total > vertexBytesBase ? total - vertexBytesBase : 0;
}

void applyCommonSettings(PipelineItem& item, const GLColor& colour, uint32_t vertexBytesBase,
                         int32_t stride, const RenderQueue& queue,
                         std::shared_ptr<const VXFeatureZoomTable> properties) {
  item.colour = colour;
  item.drawColour = colour;
  item.positionOffset = vertexBytesBase;
  item.stride = stride;
  item.firstVertex = 0;
  // The element count is appended bytes divided by the stride, so 96 bytes at stride 12 give 8
  // vertices. A zero or negative stride gives 0 rather than a division.
  item.count = stride > 0 ? static_cast<int32_t>(appendedBytes(queue, vertexBytesBase) /
                                                 static_cast<uint32_t>(stride))
                          : 0;
  item.featureProperties = std::move(properties);
}

void handOver(RenderQueue& queue, std::shared_ptr<PipelineItem> item, bool indexParts,
              bool front) {
  if (indexParts) {
    queue.addPipelineItem(std::move(item), front);
    return;
  }
  // Without indexing, the segment records that this item's parts left in the queue are dropped
  // before the next build.
  queue.segments.clear();
  (front ? queue.pendingFrontItems : queue.pendingBackItems).push_back(std::move(item));
}

}  // namespace PipelineBuilder
