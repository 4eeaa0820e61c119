#pragma once

#include <cfloat>
#include <cstdint>
#include <set>
#include <vector>

#include "shared/vxcc/base/projection/Mercator.h"
#include "shared/vxcc/data/formats/SBriefSegment.h"

// One road segment a position may be matched to, with its polyline (world units,
// node A first) and the bearing of each piece. The road tile's candidate search fills
// it (distance in metres then); each nearest-point refresh of the matcher redoes the
// nearest piece in world units.
class SegmentForMatching : public SBriefSegment {
 public:
  SegmentForMatching();

  // Scores each piece of the polyline against the position and, when known, the
  // heading (degrees, -1 for none): distance plus half the heading difference. The
  // first piece with the strictly smallest score wins; the candidate takes its index,
  // distance, travel direction, matched heading and heading difference.
  void matchPosition(MercatorPosition position, double headingDegrees);

  // The road tile's keys of the end nodes; equal keys mean the same node.
  uint64_t nodeA = 0;
  uint64_t nodeB = 0;
  std::set<int32_t> firstSet;
  std::set<int32_t> secondSet;
  double lengthMetres = 0.0;
  // Only from node A to node B.
  bool oneWay = false;
  bool carAllowed = true;
  bool pedestrianAllowed = true;
  bool bicycleAllowed = true;
  bool inTunnel = false;
  bool attributeBit1 = false;
  int32_t attributeBits6to7 = 0;
  bool kept = false;
  // Travelled from node A to node B.
  bool forward = false;
  float distance = FLT_MAX;
  double heading = -1.0;
  double headingDifference = 360.0;
  // The level of the road tile that delivered the segment.
  uint8_t roadLevel = 4;
  int16_t roadType = 0;
  uint8_t speedLimitCode = 0;
  int32_t nameTextId = 0;
  int32_t secondNameTextId = 0;
  int16_t countryCode = -1;
  std::vector<MercatorPosition> points;
  // Bearing in degrees [0, 360) of each piece; the last entry -1.
  std::vector<double> pieceHeadings;
};
