#pragma once

#include <array>
#include <cfloat>
#include <cstdint>
#include <set>
#include <vector>

#include "shared/vxcc/router/SBriefSegment.h"

// One road segment a position may be matched to, with its polyline (world units,
// node A first) and the bearing of each piece.
class SegmentForMatching : public SBriefSegment {
 public:
  SegmentForMatching();

  // Scores each piece of the polyline against the position and, when known, the
  // heading (degrees, -1 for none): distance plus half the heading difference. The
  // first piece with the strictly smallest score wins; the candidate takes its index,
  // distance, travel direction, matched heading and heading difference.
  void matchPosition(const std::array<int32_t, 2>& position, double headingDegrees);

  std::array<int32_t, 2> nodeA{0, 0};
  std::array<int32_t, 2> nodeB{0, 0};
  std::set<int32_t> firstSet;
  std::set<int32_t> secondSet;
  double lengthMetres = 0.0;
  bool oneWay = false;
  bool carAllowed = true;
  bool pedestrianAllowed = true;
  bool bicycleAllowed = true;
  bool inTunnel = false;
  bool attributeBit1 = false;
  int32_t attributeBits6to7 = 0;
  bool kept = false;
  bool forward = false;
  float distance = FLT_MAX;
  double heading = -1.0;
  double headingDifference = 360.0;
  uint8_t roadLevel = 4;
  int16_t roadType = 0;
  uint8_t speedLimitCode = 0;
  int32_t nameTextId = 0;
  int32_t secondNameTextId = 0;
  int16_t countryCode = -1;
  std::vector<std::array<int32_t, 2>> points;
  std::vector<double> pieceHeadings;
};
