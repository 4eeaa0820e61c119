#pragma once

#include <cstdint>
#include <vector>

// One decoded segment of a traffic segment list. A segment is cut by `splits`
// (ascending fractions) into splits.size() + 1 pieces, each with a speed bucket:
// 255 no data, 0 closed, 1..4 slowest to fastest.
struct TrafficSegmentRecord {
  int32_t tileId = 0;
  int32_t segmentIndex = 0;
  // Filled by the provider conversion; 0 in records read from a payload.
  int32_t length = 0;
  int32_t usedLength = 0;
  uint8_t direction = 0;
  std::vector<float> splits;
  std::vector<uint8_t> buckets;
  // km/h, the centre of a 4 km/h band.
  uint8_t speed = 0;
};
