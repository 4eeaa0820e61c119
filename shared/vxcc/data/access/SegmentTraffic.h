#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

// The editable flow of one directed segment: `splits` cut it into pieces (fractions of its
// length, ascending), each piece with its level in `buckets` (one more than `splits`; 255
// is no data, 0 closed), and the segment's speed in km/h (1 closed).
struct SegmentTraffic {
  std::vector<float> splits;
  std::vector<uint8_t> buckets;
  int32_t speed = 0;
};

// Editable flow of a tile, keyed by segment index × 2 + direction (1 = start to end).
using SegmentSpeeds = std::unordered_map<int32_t, SegmentTraffic>;
