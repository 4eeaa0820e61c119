/*
 * Builds the back-button chevron once, on the first call, into a function-local static and hands
 * the same shared image to every caller.
 */
#include "platform/ui/toolkit/BackChevron.h"

#include <cairo.h>

#include "platform/ui/toolkit/Bitmap.h"

namespace platform {

std::shared_ptr<const Image> backChevronImage() {
  static const std::shared_ptr<const Image> chevron = [] {
    // Drawn at twice the 13x21-point size (a 26x42 bitmap) with a 3-point round stroke, then
    // marked as always template so it takes the tint colour.
    constexpr double kScale = 2;
    Bitmap bitmap(static_cast<int>(13 * kScale), static_cast<int>(21 * kScale));
    cairo_t* cr = cairo_create(bitmap.surface());
    cairo_scale(cr, kScale, kScale);
    cairo_set_source_rgba(cr, 0, 0, 0, 1);
    cairo_set_line_width(cr, 3);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_move_to(cr, 11, 2);
    cairo_line_to(cr, 2.5, 10.5);
    cairo_line_to(cr, 11, 19);
    cairo_stroke(cr);
    cairo_destroy(cr);
    return Image::fromBitmap(bitmap, kScale)->withRenderingMode(ImageRenderingMode::AlwaysTemplate);
  }();
  return chevron;
}

}  // namespace platform
