/*
 * Converts floating values to 32-bit integers without an out-of-range cast: NaN gives 0, values
 * beyond the int32 limits clamp to them, and floorToInt rounds negatives down instead of toward
 * zero.
 */
#include "shared/vxcc/base/FloatToGrid.h"

#include <cmath>
#include <limits>

std::int32_t truncateToInt(double value) {
  if (std::isnan(value)) {
    return 0;
  }
  constexpr double kLowest = std::numeric_limits<std::int32_t>::lowest();
  constexpr double kHighest = std::numeric_limits<std::int32_t>::max();
  if (value <= kLowest) {
    return std::numeric_limits<std::int32_t>::lowest();
  }
  if (value >= kHighest) {
    return std::numeric_limits<std::int32_t>::max();
  }
  return static_cast<std::int32_t>(value);
}

// Truncation turns -2.5 into -2, so one is taken off to give -3; whole values such as -2.0 and the
// clamped minimum are left as they are.
std::int32_t floorToInt(float value) {
  const std::int32_t truncated = truncateToInt(value);
  if (value < 0.0f && static_cast<float>(truncated) != value &&
      truncated != std::numeric_limits<std::int32_t>::lowest()) {
    return truncated - 1;
  }
  return truncated;
}

// Shifts by one span only: with -180 and 180, 190 becomes -170.
float wrapIntoRange(float value, float low, float high) {
  if (value < low) {
    return value + (high - low);
  }
  if (value > high) {
    return value - (high - low);
  }
  return value;
}
