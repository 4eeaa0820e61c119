#pragma once

#include <cstdint>
#include <vector>

#include "shared/vxcc/items/animation/AnimationValue.h"

// One stop of an animation: a value per animated item and the time to the next stop (from
// the last stop, back to the first).
struct AnimationKeyFrame {
  std::vector<AnimationValue> values;
  uint32_t duration = 0;  // milliseconds
};
