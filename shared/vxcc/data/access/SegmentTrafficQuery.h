#pragma once

#include <cstdint>
#include <vector>

// One directional segment whose flow a caller wants to know. A lookup that finds the segment
// sets `found` and `speed` and appends its pieces (split fractions and speed buckets); a
// segment the tile does not hold leaves the query as it was.
struct SegmentTrafficQuery {
  int32_t tileId = 0;
  int32_t segmentIndex = 0;
  uint8_t direction = 0;
  bool found = false;
  std::vector<float> splits;
  std::vector<uint8_t> buckets;
  int32_t speed = 0;
};
