/*
 * Resets a directional segment: the base fields go to -1, then the direction goes to either.
 */
#include "shared/vxcc/data/formats/SDirectionalBriefSegment.h"

void SDirectionalBriefSegment::reset() {
  SBriefSegment::reset();
  direction = kEitherDirection;
}
