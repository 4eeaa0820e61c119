#pragma once

#include <cstdint>

#include "shared/vxcc/items/animation/VXColor.h"

// The current-position marker's pulse: only animation type 3 is a pulse; the halo grows
// to `span` times the marker in `duration` and fades out in `fadeOutTime`.
struct VXCCPAnimationInfo {
  int32_t animationType = 0;
  int32_t animationEasingType = 0;
  uint32_t duration = 0;  // milliseconds
  VXColor color;
  bool continuous = false;
  float span = 0.0f;
  uint32_t fadeOutTime = 0;  // milliseconds

  bool operator==(const VXCCPAnimationInfo&) const = default;
};
