/*
 * Reads a rectangle of the bound framebuffer into an RGBAImage and returns it with its rows in
 * top-down order. It checks the size and corner first, then whether the bound framebuffer is
 * complete. It then clears leftover GL errors, reads with rows packed without padding, and
 * reverses the row order in place.
 */
#include "platform/gl/PixelReadback.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <cstdint>
#include <string>

namespace platform {

namespace {

// Keeps the pictures we read to a size a frame can have, so sizes cannot overflow.
constexpr int kMaximumSide = 16384;

}  // namespace

GLResult<RGBAImage> readPixels(int x, int y, int width, int height) {
  using Result = GLResult<RGBAImage>;
  // With both sides capped at 16384, the largest buffer is 16384 × 16384 × 4 = 1,073,741,824
  // bytes, so the size_t products below cannot wrap.
  if (width <= 0 || height <= 0 || width > kMaximumSide || height > kMaximumSide) {
    return Result::failure("cannot read " + std::to_string(width) + "x" + std::to_string(height) +
                           " pixels");
  }
  if (x < 0 || y < 0) {
    return Result::failure("cannot read pixels left of or below the framebuffer");
  }
  const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
  if (status != GL_FRAMEBUFFER_COMPLETE) {
    return Result::failure("the bound framebuffer is incomplete (status " + std::to_string(status) +
                           ")");
  }

  RGBAImage image;
  image.width = width;
  image.height = height;
  const std::size_t rowBytes = static_cast<std::size_t>(width) * RGBAImage::kBytesPerPixel;
  image.pixels.resize(rowBytes * static_cast<std::size_t>(height));

  // Errors left over from earlier calls would otherwise be blamed on the read.
  for (int stale = 0; stale < 8 && glGetError() != GL_NO_ERROR; ++stale) {
  }
  // A pack alignment of 1 makes GL write rows back to back, matching rowBytes and the buffer size
  // computed above. The setting stays in place after this call returns.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, image.pixels.data());
  if (const GLenum error = glGetError(); error != GL_NO_ERROR) {
    return Result::failure("glReadPixels failed (GL error " + std::to_string(error) + ")");
  }

  // Swaps whole rows from the outside in. For height 4, rows 0↔3 and then 1↔2 are swapped. An odd
  // middle row stays where it is, and a height of 1 swaps nothing.
  for (int top = 0, bottom = height - 1; top < bottom; ++top, --bottom) {
    std::swap_ranges(image.pixels.begin() + static_cast<std::ptrdiff_t>(rowBytes * top),
                     image.pixels.begin() + static_cast<std::ptrdiff_t>(rowBytes * (top + 1)),
                     image.pixels.begin() + static_cast<std::ptrdiff_t>(rowBytes * bottom));
  }
  return Result::success(std::move(image));
}

}  // namespace platform
