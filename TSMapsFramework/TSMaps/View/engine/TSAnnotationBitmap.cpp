#include "TSMapsFramework/TSMaps/View/engine/TSAnnotationBitmap.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "platform/ui/Screen.h"
#include "platform/ui/toolkit/Rendering.h"
#include "platform/ui/toolkit/View.h"

namespace {

// The integer part of the main screen's scale; at least 1, so a picture always has pixels.
int wholeScreenScale() {
  const double scale = platform::Screen::main().scale();
  if (!std::isfinite(scale) || scale < 1) {
    return 1;
  }
  return static_cast<int>(std::min(scale, 16.0));
}

// Truncates a side in points to an int, saturating; what is not a number is 0.
int wholePoints(double points) {
  if (!std::isfinite(points)) {
    return std::isnan(points) ? 0 : (points > 0 ? INT32_MAX : INT32_MIN);
  }
  return static_cast<int>(std::clamp(points, double{INT32_MIN}, double{INT32_MAX}));
}

}  // namespace

int TSAnnotationBitmap::properAnnotationSizeForViewWithWidthAndHeight(int width, int height) {
  const long long needed = static_cast<long long>(wholeScreenScale()) * std::max(width, height);
  // Sides beyond 2^30 cannot be stored anyway; the answer stops growing there.
  int side = 2;
  while (side < needed && side < (1 << 30)) {
    side *= 2;
  }
  return side;
}

std::vector<std::uint8_t> TSAnnotationBitmap::convertViewToBitmap(platform::View& view) {
  const platform::Rect bounds = view.bounds();
  const int side = properAnnotationSizeForViewWithWidthAndHeight(wholePoints(bounds.size.width),
                                                                 wholePoints(bounds.size.height));
  if (side > kMaximumSide) {
    return {};
  }
  const int scale = wholeScreenScale();
  std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)> surface(
      cairo_image_surface_create(CAIRO_FORMAT_ARGB32, side, side), cairo_surface_destroy);
  if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) {
    return {};
  }
  {
    std::unique_ptr<cairo_t, decltype(&cairo_destroy)> cr(cairo_create(surface.get()),
                                                          cairo_destroy);
    // The view's centre lands on the square's centre, scaled to pixels, turned by its own
    // transform about that centre.
    cairo_translate(cr.get(), side / 2, side / 2);
    cairo_scale(cr.get(), scale, scale);
    const platform::AffineTransform& turn = view.transform();
    cairo_matrix_t matrix;
    cairo_matrix_init(&matrix, turn.a, turn.b, turn.c, turn.d, turn.tx, turn.ty);
    cairo_matrix_t inverse = matrix;
    // A view squeezed to nothing by its transform leaves the square transparent.
    if (cairo_matrix_invert(&inverse) == CAIRO_STATUS_SUCCESS) {
      cairo_transform(cr.get(), &matrix);
      cairo_translate(cr.get(), -bounds.origin.x - bounds.size.width / 2,
                      -bounds.origin.y - bounds.size.height / 2);
      platform::renderView(view, cr.get());
    }
  }
  cairo_surface_flush(surface.get());
  const unsigned char* data = cairo_image_surface_get_data(surface.get());
  const int stride = cairo_image_surface_get_stride(surface.get());
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(side) * static_cast<std::size_t>(side) *
                                   4);
  std::uint8_t* out = pixels.data();
  for (int y = 0; y < side; ++y) {
    const unsigned char* row =
        data + static_cast<std::size_t>(y) * static_cast<std::size_t>(stride);
    for (int x = 0; x < side; ++x, out += 4) {
      std::uint32_t argb;
      std::memcpy(&argb, row + static_cast<std::size_t>(x) * 4, sizeof argb);
      out[0] = static_cast<std::uint8_t>(argb >> 16);
      out[1] = static_cast<std::uint8_t>(argb >> 8);
      out[2] = static_cast<std::uint8_t>(argb);
      out[3] = static_cast<std::uint8_t>(argb >> 24);
    }
  }
  return pixels;
}
