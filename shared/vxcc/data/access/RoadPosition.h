#pragma once

#include <cstdint>

#include "shared/vxcc/base/projection/Mercator.h"

// Where a point falls on one road segment: the caller names the tile and segment (and
// optionally the sub-segment), the projection fills in the rest. Sub-segment k joins the
// segment's points k and k + 1. Positions are absolute map coordinates.
struct RoadPosition {
  int32_t tileId = 0;
  int32_t segmentIndex = 0;
  // Negative asks for the sub-segment nearest to the point.
  int32_t subSegmentIndex = -1;
  MercatorPosition point;
  // 0 at the sub-segment's start, 1 at its end.
  float ratio = 0.0f;
  // Share of the whole segment's length before the projection.
  float fraction = 0.0f;
  MercatorPosition projected;
  MercatorPosition subSegmentStart;
  MercatorPosition subSegmentEnd;
  // Compass degrees 0 to 359 (0 north, 90 east); -1 when the sub-segment is too short
  // for a direction.
  int32_t heading = -1;
  float subSegmentLength = 0.0f;
};
