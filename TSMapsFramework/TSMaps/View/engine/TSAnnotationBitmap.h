#pragma once

#include <cstdint>
#include <vector>

namespace platform {
class View;
}

// The square pictures the engine takes for annotations and the custom position marker:
// a power-of-two side, 8-bit red, green, blue and alpha (premultiplied), rows from the top
// of the view down, no padding.
class TSAnnotationBitmap {
 public:
  // Pictures beyond this side are refused: the engine's textures stay within it.
  static constexpr int kMaximumSide = 4096;

  // The smallest power of two, from 2 up, not below the screen scale (integer part) times
  // the larger of width and height, in points.
  static int properAnnotationSizeForViewWithWidthAndHeight(int width, int height);
  // The view drawn centred into its square at the screen scale (integer part), turned by
  // its own transform; empty when the side exceeds kMaximumSide.
  static std::vector<std::uint8_t> convertViewToBitmap(platform::View& view);
};
