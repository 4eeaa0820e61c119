#include "shared/vxcc/positioning/matching/SegmentMatcher.h"

SegmentMatcher::SegmentMatcher(MapAccess* mapAccess) : mapAccess_(mapAccess) {
  nodeMap.max_load_factor(1.0f);
}

void SegmentMatcher::clearBuffer() {
  std::lock_guard lock(mutex_);
  bufferCentre = GpsPosition();
  candidates.clear();
  // The node index holds positions in the candidate list; it must not outlive it.
  nodeMap.clear();
}
