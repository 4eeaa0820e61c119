#pragma once

#include <cstdint>

// A run of a point list, the points [first, end), with the traffic level it is drawn in:
// 0 to 4 are traffic levels; -1 (no traffic colour), 255 (no traffic data) and any other
// tag draw in the style record's own colour.
struct IndexRange {
  static constexpr int32_t kNoTag = -1;
  static constexpr int32_t kTrafficLevels = 5;

  int32_t first = 0;
  int32_t end = 0;
  int32_t tag = kNoTag;

  bool isTrafficLevel() const { return tag >= 0 && tag < kTrafficLevels; }
  // Whether the run has points and lies within a list of `pointCount` points.
  bool fits(int64_t pointCount) const { return first >= 0 && first < end && end <= pointCount; }
};
