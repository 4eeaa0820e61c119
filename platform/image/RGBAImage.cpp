/*
 * Checks that an RGBAImage's buffer matches its size, and reads single pixels from it.
 */
#include "platform/image/RGBAImage.h"

#include <cstdint>
#include <stdexcept>

namespace platform {

bool RGBAImage::isWellFormed() const {
  if (width <= 0 || height <= 0) {
    return false;
  }
  const auto w = static_cast<std::size_t>(width);
  const auto h = static_cast<std::size_t>(height);
  // Comparing against SIZE_MAX / 4 / h proves that w * h * 4 fits in size_t before it is computed
  // below.
  if (w > SIZE_MAX / kBytesPerPixel / h) {
    return false;
  }
  return pixels.size() == w * h * kBytesPerPixel;
}

std::array<std::uint8_t, 4> RGBAImage::pixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= width || y >= height || !isWellFormed()) {
    throw std::out_of_range("pixel outside the image");
  }
  // Row-major offset: width 10, x 3, y 2 gives (2*10 + 3) * 4 = 92.
  const std::size_t offset = (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                              static_cast<std::size_t>(x)) *
                             kBytesPerPixel;
  return {pixels[offset], pixels[offset + 1], pixels[offset + 2], pixels[offset + 3]};
}

}  // namespace platform
