/*
 * Resets the base segment's fields, then sets the direction to kEitherDirection.
 */
#include "shared/vxcc/data/SDirectionalBriefSegment.h"

void SDirectionalBriefSegment::reset() {
  SBriefSegment::reset();
  direction = kEitherDirection;
}
