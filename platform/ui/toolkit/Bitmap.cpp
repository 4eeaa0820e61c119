/*
 * Wraps a Cairo ARGB32 image surface, freed through the shared_ptr's deleter, and reads its
 * premultiplied pixels back as straight RGBA. Every read goes through data, which flushes pending
 * Cairo drawing first, and steps through rows by the surface stride.
 */
#include "platform/ui/toolkit/Bitmap.h"

#include <cairo.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace platform {

std::array<std::uint8_t, 4> unpremultipliedRGBA(std::uint32_t argb) {
  const std::uint32_t alpha = argb >> 24;
  auto channel = [&](int shift) -> std::uint8_t {
    // Undoes premultiplication with rounding, capped at 255. Example: alpha 128 and a stored red
    // of 64 give (64*255 + 64) / 128 = 128. Fully transparent pixels come out as all zeros.
    const std::uint32_t value = (argb >> shift) & 0xFF;
    if (alpha == 0) {
      return 0;
    }
    return static_cast<std::uint8_t>(std::min<std::uint32_t>(255, (value * 255 + alpha / 2) / alpha));
  };
  return {channel(16), channel(8), channel(0), static_cast<std::uint8_t>(alpha)};
}

Bitmap::Bitmap(int width, int height)
    : width_(std::max(1, width)),
      height_(std::max(1, height)),
      surface_(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width_, height_),
               cairo_surface_destroy) {
  // Cairo reports a failed surface through its status rather than a null pointer, so the status is
  // checked here.
  if (cairo_surface_status(surface_.get()) != CAIRO_STATUS_SUCCESS) {
    throw std::bad_alloc();
  }
}

int Bitmap::stride() const {
  return cairo_image_surface_get_stride(surface_.get());
}

const std::uint8_t* Bitmap::data() const {
  cairo_surface_flush(surface_.get());
  return cairo_image_surface_get_data(surface_.get());
}

std::array<std::uint8_t, 4> Bitmap::pixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) {
    throw std::out_of_range("pixel outside the bitmap");
  }
  std::uint32_t argb;
  // memcpy reads the 4 bytes with no alignment assumption; read as a native-order integer, they
  // put alpha in the top byte, which is how Cairo's format stores it.
  std::memcpy(&argb, data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(stride()) +
                         static_cast<std::size_t>(x) * 4,
              sizeof argb);
  return unpremultipliedRGBA(argb);
}

RGBAImage Bitmap::toRGBAImage() const {
  RGBAImage image{width_, height_, {}};
  image.pixels.resize(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_) * 4);
  const std::uint8_t* bytes = data();
  std::uint8_t* out = image.pixels.data();
  for (int y = 0; y < height_; ++y) {
    // Source rows may be padded, so each row starts at y times the stride; the output is packed at
    // width*4 bytes per row.
    const std::uint8_t* row = bytes + static_cast<std::size_t>(y) * static_cast<std::size_t>(stride());
    for (int x = 0; x < width_; ++x) {
      std::uint32_t argb;
      std::memcpy(&argb, row + static_cast<std::size_t>(x) * 4, sizeof argb);
      const auto rgba = unpremultipliedRGBA(argb);
      std::memcpy(out, rgba.data(), 4);
      out += 4;
    }
  }
  return image;
}

bool Bitmap::sameContents(const Bitmap& other) const {
  if (width_ != other.width_ || height_ != other.height_) {
    return false;
  }
  // Only the pixel bytes of each row are compared, so padding beyond width*4 is ignored and the
  // two strides may differ.
  const std::size_t rowBytes = static_cast<std::size_t>(width_) * 4;
  for (int y = 0; y < height_; ++y) {
    if (std::memcmp(data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(stride()),
                    other.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(other.stride()),
                    rowBytes) != 0) {
      return false;
    }
  }
  return true;
}

}  // namespace platform
