#pragma once

#include <cstdint>

#include "shared/vxcc/base/projection/Mercator.h"

// The length and end headings of a segment's polyline as the routing segment keeps them.
struct SegmentShape {
  // Sum of the sub-segment lengths in map units, truncated, at least 1 and at most 2^24 - 1.
  uint32_t length = 1;
  // Signed bytes, 180 degrees = 127; RoutingSegment::kNoHeading when none.
  uint8_t startHeading = 128;
  uint8_t endHeading = 128;
};

// The headings look at the first and last `headingWindow` map units of the polyline; a
// polyline shorter than `minimumHeadingLength`, or one whose road takes no headings
// (`withHeadings` false), has none.
SegmentShape measureSegment(const MercatorPosition* points, int32_t count, bool withHeadings,
                            double headingWindow, double minimumHeadingLength);
