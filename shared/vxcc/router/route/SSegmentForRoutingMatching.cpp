#include "shared/vxcc/router/route/SSegmentForRoutingMatching.h"

void SSegmentForRoutingMatching::reset() {
  SDirectionalBriefSegment::reset();
  matchedX = 0;
  matchedY = 0;
  offset = 0.0f;
  fraction = 0.0f;
  projectedX = 0;
  projectedY = 0;
  bearing = -1;
  distance = 0.0f;
}
