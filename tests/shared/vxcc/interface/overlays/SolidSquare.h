#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/image/RGBAImage.h"

// One-colour square pictures for place icons: a colour no map style draws tells the test's
// picture apart from the map under it.
inline std::vector<uint8_t> solidSquarePixels(const std::array<uint8_t, 4>& colour, int side) {
  std::vector<uint8_t> pixels;
  pixels.reserve(static_cast<std::size_t>(side) * static_cast<std::size_t>(side) * 4);
  for (int i = 0; i < side * side; ++i) {
    pixels.insert(pixels.end(), colour.begin(), colour.end());
  }
  return pixels;
}

inline platform::RGBAImage solidSquareImage(const std::array<uint8_t, 4>& colour, int side) {
  return platform::RGBAImage{side, side, solidSquarePixels(colour, side)};
}
