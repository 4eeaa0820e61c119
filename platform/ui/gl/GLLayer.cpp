#include "platform/ui/gl/GLLayer.h"

#include <GLES3/gl3.h>
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "platform/ui/toolkit/Bitmap.h"
#include "platform/ui/toolkit/View.h"

namespace platform {

namespace {

int pixelSide(double points, double scale) {
  const double pixels = points * scale;
  if (!std::isfinite(pixels) || pixels < 0 || pixels >= std::numeric_limits<int>::max()) {
    return 0;
  }
  return static_cast<int>(pixels);
}

// GL hands RGBA bytes per pixel; the toolkit keeps one native 32-bit word with alpha on
// top and colours premultiplied. An opaque layer shows alpha 255 whatever was drawn; a
// transparent one keeps what the engine drew, which blends premultiplied, with each colour
// held to its alpha as premultiplied pixels must be.
void convertRow(const std::uint8_t* rgba, std::uint32_t* out, int width, bool opaque) {
  for (int x = 0; x < width; ++x, rgba += 4) {
    std::uint32_t red = rgba[0];
    std::uint32_t green = rgba[1];
    std::uint32_t blue = rgba[2];
    std::uint32_t alpha = 255;
    if (!opaque) {
      alpha = rgba[3];
      red = std::min(red, alpha);
      green = std::min(green, alpha);
      blue = std::min(blue, alpha);
    }
    out[x] = alpha << 24 | red << 16 | green << 8 | blue;
  }
}

}  // namespace

GLLayer::GLLayer(View& view) : view_(view) {}

GLLayer::~GLLayer() = default;

void GLLayer::setOpaque(bool opaque) {
  if (opaque_ != opaque) {
    opaque_ = opaque;
    view_.setNeedsDisplay();
  }
}

GLLayer::PixelSize GLLayer::pixelSize() const {
  const double scale = view_.contentScaleFactor();
  return {pixelSide(view_.bounds().size.width, scale),
          pixelSide(view_.bounds().size.height, scale)};
}

bool GLLayer::renderbufferStorage() {
  const PixelSize size = pixelSize();
  GLint limit = 0;
  glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &limit);
  if (size.width < 1 || size.height < 1 || size.width > limit || size.height > limit) {
    storage_ = {};
    if (contents_ != nullptr) {
      contents_.reset();
      view_.setNeedsDisplay();
    }
    return false;
  }
  glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, size.width, size.height);
  storage_ = size;
  return true;
}

bool GLLayer::readInto(std::shared_ptr<Bitmap>& picture) {
  const int width = storage_.width;
  const int height = storage_.height;
  if (width < 1 || height < 1) {
    return false;
  }
  const std::size_t rowBytes = static_cast<std::size_t>(width) * 4;
  readback_.resize(rowBytes * static_cast<std::size_t>(height));
  // An error left by earlier drawing would otherwise be blamed on the read.
  for (int stale = 0; stale < 8 && glGetError() != GL_NO_ERROR; ++stale) {
  }
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, readback_.data());
  if (glGetError() != GL_NO_ERROR) {
    return false;
  }
  if (picture == nullptr || picture->width() != width || picture->height() != height) {
    picture = std::make_shared<Bitmap>(width, height);
  }
  cairo_surface_t* surface = picture->surface();
  cairo_surface_flush(surface);
  unsigned char* pixels = cairo_image_surface_get_data(surface);
  const auto stride = static_cast<std::size_t>(cairo_image_surface_get_stride(surface));
  // GL counts rows from the bottom.
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* source =
        readback_.data() + rowBytes * static_cast<std::size_t>(height - 1 - y);
    auto* row = reinterpret_cast<std::uint32_t*>(pixels + static_cast<std::size_t>(y) * stride);
    convertRow(source, row, width, opaque_);
  }
  cairo_surface_mark_dirty(surface);
  return true;
}

bool GLLayer::presentRenderbuffer() {
  // A picture nobody else holds any more is drawn over rather than allocated anew.
  std::shared_ptr<Bitmap> picture = contents_.use_count() == 1 ? contents_ : nullptr;
  if (!readInto(picture)) {
    return false;
  }
  contents_ = std::move(picture);
  view_.setNeedsDisplay();
  return true;
}

std::shared_ptr<Bitmap> GLLayer::snapshot() {
  std::shared_ptr<Bitmap> picture;
  return readInto(picture) ? picture : nullptr;
}

}  // namespace platform
