#pragma once

#include <cstddef>

// Slot 14 of the callback registry: the matched position after each location update, in
// degrees, degrees clockwise from north, metres per second and metres (-1 for none).
struct VXMatchedPositionRecord {
  double latitude;
  double longitude;
  double course;
  double speed;
  double accuracy;
};

using VXMatchedPositionCallback = void (*)(const VXMatchedPositionRecord& position);

inline constexpr std::size_t kMatchedPositionSlot = 14;
