#pragma once

#include <cstdint>

#include "shared/vxcc/base/projection/Mercator.h"
#include "shared/vxcc/data/formats/SDirectionalBriefSegment.h"

struct RoadPosition;

// Where a route starts or ends on the road network: a directional segment (tile, segment,
// shape-point index of the matched piece, direction code 1 along, 2 against, 3 either)
// with the point that was matched and its projection.
class SSegmentForRoutingMatching : public SDirectionalBriefSegment {
 public:
  // Tile, segment and index -1, direction 3, every further field 0 but the heading -1.
  void reset() override;

  // Takes the projection of `position` onto the segment this match names: the matched
  // point, its piece, the offset within the piece, the fraction, the projected point, the
  // piece's heading and length.
  void takeProjection(const RoadPosition& position);

  // The position that was matched.
  MercatorPosition position{0, 0};
  // From the piece's start (0) to its end (1).
  float pieceOffset = 0.0f;
  // Share of the segment's length before the projection.
  float fraction = 0.0f;
  MercatorPosition projected{0, 0};
  // Compass degrees of the projected piece, -1 when unknown.
  int32_t heading = -1;
  // The projected piece's length in map units.
  float pieceLength = 0.0f;
  // The candidate's bearing in degrees (-1 when unknown) and its matched distance.
  int32_t bearing = -1;
  float distance = 0.0f;
};
