#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

// A text of an advice, shared between the records that copy it; null when absent.
using AdviceText = std::shared_ptr<const std::string>;

// The description of one maneuver of a followed route, filled by the advice generator
// and read by the advice record, the sentence builder and the turn geometry.
struct AdviceInfo {
  // The advice type of no maneuver.
  static constexpr int32_t kNoManeuver = 5;
  // The last published announcement stage when none was published.
  static constexpr int16_t kNoStage = 0x7fff;

  int32_t type = kNoManeuver;
  int32_t timeToDestination = 0;
  // Metres, from the position.
  int32_t distanceToDestination = 0;
  int32_t distanceToManeuver = 0;
  int32_t timeToManeuver = 0;
  // The announcement distances of the maneuver, metres.
  int32_t farDistance = 0;
  int32_t middleDistance = 0;
  int32_t nearDistance = 0;
  // The route item that ends at the maneuver; -1 none.
  int32_t maneuverIndex = -1;
  // Road classes of the maneuver item and of the item after it; -1 none.
  int32_t maneuverRoadClass = -1;
  int32_t nextRoadClass = -1;
  AdviceText streetName;
  AdviceText nextStreetName;
  int32_t maneuverRoadType = 0;
  int32_t nextRoadType = 0;
  AdviceText nextReference;
  AdviceText auxText;
  // Announcement stages 0, 1 and 2 already given.
  std::array<bool, 3> announced{false, false, false};
  bool isUrban = false;
  int32_t direction = 0;
  int32_t roundaboutExit = 0;
  // 0, 1 or 2: how this advice is joined with the next one.
  int32_t combineMode = 0;
  // The destination, exit or turn lies on the right-hand side.
  bool onRight = false;
  // Last point of the maneuver item, Mercator x and y.
  std::array<int32_t, 2> maneuverPoint{0, 0};
  bool isLast = false;
  bool sentenceFlag = false;
  int16_t lastStage = kNoStage;
  // Compass orientation of the motorway joined: 0 none, 1 north, 2 south, 3 east, 4 west.
  int32_t orientation = 0;
  AdviceText exitNumber;

  // The announcement stage beyond the far distance.
  static constexpr int32_t kStageBeyond = 3;

  // Back to no maneuver; distances, times, names and the other fields stay.
  void clear();
  // Takes every field of `other`, sharing its texts.
  void assign(const AdviceInfo& other);
  // The announcement stage of a maneuver `distance` metres ahead: 0 within the far
  // distance, 1 within the middle, 2 within the near one, the nearest winning;
  // kStageBeyond beyond them all.
  int32_t stageAt(int32_t distance) const;
};
