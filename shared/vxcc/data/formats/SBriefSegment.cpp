/*
 * Clears a segment reference, or unpacks one from a packed segment id.
 */
#include "shared/vxcc/data/formats/SBriefSegment.h"

void SBriefSegment::reset() {
  tileId = -1;
  segmentIndex = -1;
  pointIndex = -1;
}

void SBriefSegment::setFromId(int32_t segmentId) {
  // Example: id 0x5007 gives tile 5 and segment 7, with the point left unset.
  tileId = segmentId >> 12;
  segmentIndex = segmentId & 0xFFF;
  pointIndex = -1;
}
