#pragma once

#include <array>
#include <cstdint>
#include <string_view>

// The kind of a maneuver's advice. kAdviceNone marks a junction that needs no advice.
enum AdviceType : int32_t {
  kAdviceDestination = 0,
  kAdviceDestinationStreet = 1,
  kAdviceLast = 2,
  kAdviceDestinationRoundabout = 3,
  kAdviceUTurn = 4,
  kAdviceNone = 5,
  kAdviceMotorwayEnter = 6,
  kAdviceMotorwayExit = 7,
  kAdviceMotorwayLink = 8,
  kAdviceMotorwayCross = 9,
  kAdviceRoundabout = 10,
  kAdviceTStreet = 11,
  kAdviceStraight = 12,
  kAdviceCrossing = 13,
  kAdviceCarryStraight = 14,
  kAdviceContinueDistanceStreet = 15,
  kAdviceContinueDistance = 16,
  kAdviceContinueStraight = 17,
  kAdviceRouteGuidance = 18,
  kAdviceRouteGuidanceStreet = 19,
};

// The words of the types 0 to 19 that the configuration keys start with; type 5 has none.
inline constexpr std::array<std::string_view, 20> kAdviceTypeWords{"dest",
                                                                   "dest_str",
                                                                   "last",
                                                                   "dest_rnd",
                                                                   "uturn",
                                                                   {},
                                                                   "hway_enter",
                                                                   "hway_exit",
                                                                   "hway_link",
                                                                   "hway_cross",
                                                                   "rndabout",
                                                                   "tstreet",
                                                                   "straight",
                                                                   "crossing",
                                                                   "carry_straight",
                                                                   "continue_distance_street",
                                                                   "continue_distance",
                                                                   "continue_straight",
                                                                   "route_guidance",
                                                                   "route_guidance_street"};

// The letters of the street categories 0 to 3: motorway, main road, city road, other street.
inline constexpr std::array<std::string_view, 4> kRoadCategoryLetters{"H", "M", "C", "S"};

// The word of a type; empty for type 5 and for values outside the table.
std::string_view adviceTypeName(int32_t type);

// The street category (0 to 3) of a road type code.
int32_t roadCategory(int32_t roadType);
std::string_view roadCategoryLetter(int32_t roadType);
