#pragma once

#include <array>

// One set of animated quantities, interpolated field by field between key-frames.
struct AnimationValue {
  // The halo of the marker pulse, or the icon of an arriving place.
  float scale = 1.0f;
  // Places only: the icon is drawn at H − (H − y) × verticalFactor, y its window row from the
  // bottom and H the viewport height; 1 leaves it in place, below 0 puts it above the top.
  float verticalFactor = 1.0f;
  // Red, green, blue, alpha, 0..1: the pulse's tint.
  std::array<float, 4> color{1.0f, 1.0f, 1.0f, 1.0f};
};
