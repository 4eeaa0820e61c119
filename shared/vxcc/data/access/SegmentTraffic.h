#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

// Speed buckets of a piece of a segment: 0 closed, 1 slowest to 4 fastest, 255 no data.
inline constexpr uint8_t kTrafficBucketClosed = 0;
inline constexpr uint8_t kTrafficBucketNoData = 255;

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
