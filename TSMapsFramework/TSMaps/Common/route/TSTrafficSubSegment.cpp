/*
 * Renders a sub-segment as one text line with its two offsets and speed.
 */
#include "TSMapsFramework/TSMaps/Common/route/TSTrafficSubSegment.h"

#include "TSMapsFramework/TSMaps/Common/log/TSFormat.h"

std::string TSTrafficSubSegment::description() const {
  return tsFormat("Subsegment. offsets=( %d , %d ) , speed= %d", offset1_, offset2_, speed_);
}
