#pragma once

#include <cstdint>

#include "shared/vxcc/data/formats/SDirectionalBriefSegment.h"

// A position matched onto a directional road segment: where the route starts or ends, a
// via point, or the start of a reachable area. The shape-point index names the piece of
// the segment the position was projected onto.
class SSegmentForRoutingMatching : public SDirectionalBriefSegment {
 public:
  // Tile, segment and piece -1, either direction, the matched data 0, no bearing.
  void reset() override;

  // The position that was matched.
  int32_t matchedX = 0;
  int32_t matchedY = 0;
  // Map units along the piece from its shape point to the projection.
  float offset = 0.0f;
  // Share of the segment's length before the projection.
  float fraction = 0.0f;
  int32_t projectedX = 0;
  int32_t projectedY = 0;
  // Compass degrees of the piece in the segment's stored direction, -1 when unknown.
  int32_t bearing = -1;
  // The match's distance in map units, with the matching's adjustments.
  float distance = 0.0f;
};
