#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "shared/vxcc/advice/AdviceInfo.h"
#include "shared/vxcc/advice/pictures/VXCrossingDescriptor.h"

class TsAdvice;

// One advice as it crosses the flat interface: the maneuver's fields under the names
// of AdviceInfo, with every text held by value, then what the advice derived from it.
// An absent text of the advice is an empty text here.
struct VXAdviceInfoExport {
  int32_t type = AdviceInfo::kNoManeuver;
  int32_t timeToDestination = 0;
  int32_t distanceToDestination = 0;
  int32_t distanceToManeuver = 0;
  int32_t timeToManeuver = 0;
  int32_t farDistance = 0;
  int32_t middleDistance = 0;
  int32_t nearDistance = 0;
  int32_t maneuverIndex = -1;
  std::string streetName;
  std::string nextStreetName;
  // The road types stand before the road classes here, unlike in AdviceInfo.
  int32_t maneuverRoadType = 0;
  int32_t nextRoadType = 0;
  int32_t maneuverRoadClass = -1;
  int32_t nextRoadClass = -1;
  std::string nextReference;
  std::string auxText;
  std::array<bool, 3> announced{false, false, false};
  bool isUrban = false;
  int32_t direction = 0;
  int32_t roundaboutExit = 0;
  int32_t combineMode = 0;
  int32_t onRight = 0;
  std::array<int32_t, 2> maneuverPoint{0, 0};
  bool isLast = false;
  bool sentenceFlag = false;
  int16_t lastStage = AdviceInfo::kNoStage;
  int32_t orientation = 0;
  std::string exitNumber;
  // The PNG file of the crossing image, when one was written.
  std::string visualAdviceFile;
  VXCrossingDescriptor crossingDescriptor;
  std::string audioText;
  std::string displayText;
  // The advice's non-empty audio tokens, in playing order.
  std::vector<std::string> audioTokens;
};

// Copies the advice into the export: its maneuver fields, where a text the advice lacks
// leaves the export's text as it is, its spoken and display texts and its non-empty
// tokens, which replace the export's. The picture file and the crossing are the caller's.
void copyAdviceToExport(VXAdviceInfoExport& target, const TsAdvice& advice);

// Reads an exported advice back into a maneuver description: every number and flag is
// copied, and each text is replaced only when the export carries one, so a text the
// export lacks keeps the target's value.
void copyAdviceFromExport(AdviceInfo& target, const VXAdviceInfoExport& source);
