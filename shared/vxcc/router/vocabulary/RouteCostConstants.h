#pragma once

#include <cstdint>

// The fixed numbers of the on-board route costs, in their fixed order. Bearings are
// signed bytes of 127 steps for half a turn.
struct RouteCostConstants {
  // Toll roads cost 2^k times more while they are avoided.
  int32_t tollRoadFactorExponent = 3;
  // Entering a toll road or a ferry while toll roads are avoided.
  int32_t avoidedTollEntryCost = 9985;
  // Entering a ferry while ferry lines are avoided.
  int32_t avoidedFerryEntryCost = 9984;
  // Realistic car-fastest cost of roads with attribute flag bit 14.
  float carFastestFlag14Factor = 1.25f;
  // Bicycles pay 2^q on roads with attribute flag bit 9 and on the types they should avoid.
  int32_t bicycleFactorExponent = 2;
  // A bicycle entering a road with attribute flag bit 9.
  int32_t bicycleFlag9EntryCost = 9986;
  // The solver's heuristic percentage.
  int32_t heuristicPercent = 1;
  // A car's legal-speed factor above its configured one blends in: configured × first
  // weight + legal × second weight, by speed class (1 to 3, or 0).
  float configuredSpeedWeightClasses1To3 = 0.65f;
  float configuredSpeedWeightClass0 = 0.65f;
  float legalSpeedWeightClasses1To3 = 0.35f;
  float legalSpeedWeightClass0 = 0.35f;
  // Map units: headings of segments shorter than this are none; a heading sums the
  // segment's first (or last) pieces up to this length.
  float minimumHeadingLength = 3.0f;
  float headingWindow = 30.0f;
  // Turning back after less than the walked cost limit also costs base − multiplier ×
  // walked cost (not below 0).
  int32_t turningBackPenaltyCostLimit = 2000;
  int32_t turningBackPenaltyMultiplier = 2;
  int32_t turningBackPenaltyBase = 10000;
  // Set by every computation's set-up, see kTurningBackCost*.
  int32_t turningBackCost = 9992;
  int32_t nearSideTurnCost = 100;
  int32_t crossTrafficTurnCost = 400;
  // At nodes with a node-cost restriction.
  int32_t restrictedNodeCost = 100;
  float restrictedNodeSeconds = 20.0f;
  // Bearing differences: up to the first a manoeuvre goes straight on, from the second
  // it turns back.
  int32_t straightOnBearingLimit = 29;
  int32_t turningBackBearingLimit = 113;
};

// The turning-back (and sharp turn) cost of car-fastest computations and of the others.
// Bit 3 marks a turning back to the search, so both keep it.
inline constexpr int32_t kTurningBackCostCarFastest = 9992;
inline constexpr int32_t kTurningBackCostOtherProfiles = 40;
static_assert((kTurningBackCostCarFastest & 8) != 0 && (kTurningBackCostOtherProfiles & 8) != 0);

// The one record of the process, holding the values above from program start. Only the
// turning-back cost changes afterwards, written by a computation's set-up under the
// on-board routing mutex that every reader holds.
RouteCostConstants& routeCostConstants();
