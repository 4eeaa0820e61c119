#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "platform/image/RGBAImage.h"

typedef struct _cairo_surface cairo_surface_t;

namespace platform {

// One premultiplied 32-bit pixel (alpha in the top byte) as straight red, green, blue
// and alpha.
std::array<std::uint8_t, 4> unpremultipliedRGBA(std::uint32_t argb);

// A picture drawn by the toolkit: a Cairo image surface of 32-bit pixels with
// premultiplied alpha, in the platform's native byte order.
class Bitmap {
 public:
  // A transparent picture; sizes below 1 become 1.
  Bitmap(int width, int height);

  int width() const { return width_; }
  int height() const { return height_; }
  int stride() const;
  const std::uint8_t* data() const;
  cairo_surface_t* surface() const { return surface_.get(); }

  // The pixel at column x of row y as straight (un-premultiplied) red, green, blue and
  // alpha; throws std::out_of_range outside the picture.
  std::array<std::uint8_t, 4> pixel(int x, int y) const;
  // The whole picture un-premultiplied, as PNG files want it.
  RGBAImage toRGBAImage() const;

  // Same size and the same bytes.
  bool sameContents(const Bitmap& other) const;

 private:
  int width_;
  int height_;
  std::shared_ptr<cairo_surface_t> surface_;
};

}  // namespace platform
