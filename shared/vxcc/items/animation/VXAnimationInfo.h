#pragma once

#include <cstdint>

// How a custom place appears: type 1 drops in, 2 pops up; the easing is handed to the
// animation object unchanged.
struct VXAnimationInfo {
  int32_t animationType = 0;
  int32_t animationEasingType = 0;
  uint32_t duration = 0;  // milliseconds

  bool operator==(const VXAnimationInfo&) const = default;
};
