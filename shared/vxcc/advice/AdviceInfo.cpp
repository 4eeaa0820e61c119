/*
 * Resets, copies and classifies a maneuver description, mapping a distance ahead to the
 * announcement stage it falls in.
 */
#include "shared/vxcc/advice/AdviceInfo.h"

void AdviceInfo::clear() {
  type = kNoManeuver;
  maneuverIndex = -1;
  maneuverRoadClass = -1;
  nextRoadClass = -1;
  maneuverRoadType = 0;
  nextRoadType = 0;
  combineMode = 0;
  isLast = false;
  sentenceFlag = false;
  lastStage = kNoStage;
  orientation = 0;
  exitNumber.reset();
}

void AdviceInfo::assign(const AdviceInfo& other) {
  *this = other;
}

int32_t AdviceInfo::stageAt(int32_t distance) const {
  // Nearest first: with near 100, middle 500 and far 1000, a distance of 300 m gives stage 1.
  if (distance <= nearDistance) {
    return 2;
  }
  if (distance <= middleDistance) {
    return 1;
  }
  if (distance <= farDistance) {
    return 0;
  }
  return kStageBeyond;
}
