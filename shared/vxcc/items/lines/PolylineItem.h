#pragma once

#include <array>
#include <memory>
#include <utility>
#include <vector>

#include "shared/vxcc/items/pipeline/PipelineItem.h"

// A wide line: a triangle strip with caps, six-vertex segments whose joins, dashes and
// outlines the line programs draw, or a textured strip. Its draw picks the line program,
// sets the frame's widths and colours and draws the visible vertex ranges.
class PolylineItem : public PipelineItem {
 public:
  PolylineItem(uint32_t dimension, std::shared_ptr<const VXFeatureZoomTable> properties);

  // A member-wise copy with other feature properties, for outlines under the bodies.
  std::shared_ptr<PolylineItem> copyWithStyle(
      std::shared_ptr<const VXFeatureZoomTable> properties) const;

  void draw(const VXViewState& view, const GLColor* colour) override;
  // The frame's visible vertex ranges (first, count).
  const std::vector<std::pair<int32_t, int32_t>>& collectRanges(const VXViewState& view);
  // The line program the item draws with.
  int programKind() const;

  std::vector<std::pair<int32_t, int32_t>> ranges;
  GLColor outlineColour;
  std::array<float, 4> lineUniforms{};
  std::array<float, 3> capUniforms{};
  int patternType = 0;
  int blendMode = 0;
  float lineOffset = 0.0f;
  std::array<float, 2> tiling{1.0f, 1.0f};
  std::array<float, 4> dashSettings{};
  int tangentSize = 2;
  int lineCoordSize = 1;
  int angleSize = 0;
  int segmentSize = 0;
  uint32_t tangentOffset = 0;
  uint32_t segmentOffset = 0;
  uint32_t angleOffset = 0;
  uint32_t lineCoordOffset = 0;
  int capTangentSize = 2;
  int capLineCoordSize = 1;
  uint32_t capTangentOffset = 0;
  uint32_t capLineCoordOffset = 0;
  std::vector<float> segmentBuffer;
  uint32_t segmentEnd = 0;
  uint32_t segmentStart = 0;
  // The queue's dash distances; the queue outlives its items.
  const std::vector<float>* segmentSource = nullptr;
  uint32_t capOffset = 0;
  int32_t capStride = 0;
  int32_t capCount = 0;
  GLenum capPrimitive = GL_TRIANGLES;
  // Built widths; the draw replaces them by the frame's screen widths.
  float width = 0.0f;
  float outlineWidth = 0.0f;
  float halfWidth = 0.0f;

 private:
  PolylineItem(const PolylineItem&) = default;
  void drawCaps(const VXViewState& view);
  void drawDashedSegments(float screenWidth, float screenOutline, float scale);
};
