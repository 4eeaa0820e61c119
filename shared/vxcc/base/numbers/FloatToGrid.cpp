/*
 * Float-to-int helpers built on saturatingTruncate, so no input reaches an undefined conversion.
 */
#include "shared/vxcc/base/numbers/FloatToGrid.h"

#include <cmath>
#include <limits>

std::int32_t floorToInt(float value) {
  const std::int32_t truncated = saturatingTruncate(value);
  // Truncation rounds negatives up, so -2.5 becomes -2 and then -3. INT_MIN is left alone because
  // subtracting from it would overflow.
  if (value < 0.0f && static_cast<float>(truncated) != value &&
      truncated != std::numeric_limits<std::int32_t>::lowest()) {
    return truncated - 1;
  }
  return truncated;
}

float wrapIntoRange(float value, float low, float high) {
  if (value < low) {
    return value + (high - low);
  }
  if (value > high) {
    return value - (high - low);
  }
  return value;
}
