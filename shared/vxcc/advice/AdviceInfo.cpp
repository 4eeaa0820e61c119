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
