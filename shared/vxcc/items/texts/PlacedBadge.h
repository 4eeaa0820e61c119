#pragma once

#include <cstdint>

// A badge place already taken in a frame: where, in the badge pass's grid units over the
// visible area, and the badge's code.
struct PlacedBadge {
  float x = 0.0f;
  float y = 0.0f;
  int32_t code = 0;
};
