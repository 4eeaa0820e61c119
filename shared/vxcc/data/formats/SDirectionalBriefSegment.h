#pragma once

#include <cstdint>

#include "shared/vxcc/data/formats/SBriefSegment.h"

// A segment with the direction it is travelled in: 1 along its stored direction, 2
// against it, 3 either.
class SDirectionalBriefSegment : public SBriefSegment {
 public:
  static constexpr int32_t kEitherDirection = 3;

  void reset() override;

  int32_t direction = kEitherDirection;
};
