#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "shared/vxcc/traffic/TrafficSegmentRecord.h"

// One traffic incident as an incident tile or the custom source gives it. The aux fields
// are carried for the interface layer and not read by traffic.
struct Incident {
  int32_t id = 0;
  int32_t auxNumber1 = 0;
  // A single bit, see trafficClassBit.
  int32_t type = 0;
  int32_t auxNumber2 = 0;
  bool auxFlag1 = false;
  std::string auxText1;
  std::string auxText2;
  // 0 closes the road.
  int32_t openCode = 0;
  int32_t severity = 0;
  int32_t tileId = 0;
  // Mercator world units (2^25 square, origin top left).
  int32_t x = 0;
  int32_t y = 0;
  float longitude = 0.0f;
  float latitude = 0.0f;
  float auxValue = 0.0f;
  float delayMins = 0.0f;
  float delayKms = 0.0f;
  bool auxFlag2 = false;
  // The delay factor before a segment's coverage applies; 0 until computed.
  double delayFactor = 0.0;
  std::vector<TrafficSegmentRecord> segments;
  std::string roadName;
  std::string description;
  bool closed = false;
};

// The incidents of one incident tile by id.
using IncidentTable = std::unordered_map<int32_t, Incident>;
