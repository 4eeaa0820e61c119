#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace platform {

// An 8-bit RGBA picture with its rows stored top-down, as image files expect them.
struct RGBAImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;  // width * height * 4 bytes

  static constexpr std::size_t kBytesPerPixel = 4;

  // True when the size is positive and the pixel buffer holds exactly that many pixels.
  bool isWellFormed() const;

  // The pixel at column x of row y (row 0 on top); throws std::out_of_range outside the image.
  std::array<std::uint8_t, 4> pixel(int x, int y) const;
};

}  // namespace platform
