/*
 * Cairo helpers that paint colours, tiled patterns, rounded-rectangle paths and pictures in point
 * coordinates. drawImage decides whether a tint turns the picture into a mask. It then hands
 * either the whole picture or nine slices of it to drawPart. drawPart cuts each slice out of the
 * picture's pixel surface, scales it onto its destination and paints or masks it there. Picture
 * sizes are in pixels, and image.scale() converts them to points.
 */
#include "platform/ui/toolkit/Drawing.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>

namespace platform {

namespace {

// Draws the part `source` (in pixels) of the picture into `dest` (in points), scaled to
// it. The part is cut out as its own surface with padded edges, so a stretched row or
// column never blends with its neighbours.
void drawPart(cairo_t* cr, cairo_surface_t* surface, double srcX, double srcY, double srcWidth,
              double srcHeight, const Rect& dest, double alpha, const std::optional<Color>& tint) {
  // Zero-size parts, such as a cap of 0, are skipped, which also keeps the scale below from
  // dividing by zero.
  if (srcWidth <= 0 || srcHeight <= 0 || dest.size.width <= 0 || dest.size.height <= 0) {
    return;
  }
  cairo_surface_t* part =
      cairo_surface_create_for_rectangle(surface, srcX, srcY, srcWidth, srcHeight);
  cairo_pattern_t* pattern = cairo_pattern_create_for_surface(part);
  cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
  cairo_matrix_t matrix;
  // The pattern matrix maps destination points to source pixels. A 40-pixel part drawn into a
  // 20-point rectangle scales by 2, after the destination origin is shifted to 0.
  cairo_matrix_init_scale(&matrix, srcWidth / dest.size.width, srcHeight / dest.size.height);
  cairo_matrix_translate(&matrix, -dest.origin.x, -dest.origin.y);
  cairo_pattern_set_matrix(pattern, &matrix);
  cairo_save(cr);
  cairo_rectangle(cr, dest.origin.x, dest.origin.y, dest.size.width, dest.size.height);
  cairo_clip(cr);
  // With a tint, the picture's alpha only decides where the colour lands. The colour's own alpha
  // is multiplied by the requested alpha.
  if (tint) {
    setSourceColor(cr, Color{tint->red, tint->green, tint->blue, tint->alpha * alpha});
    cairo_mask(cr, pattern);
  } else {
    cairo_set_source(cr, pattern);
    cairo_paint_with_alpha(cr, alpha);
  }
  // Restoring drops the clip before the pattern and the sub-surface are released.
  cairo_restore(cr);
  cairo_pattern_destroy(pattern);
  cairo_surface_destroy(part);
}

}  // namespace

void setSourceColor(cairo_t* cr, const Color& color) {
  cairo_set_source_rgba(cr, color.red, color.green, color.blue, color.alpha);
}

void fillRect(cairo_t* cr, const Rect& rect, const Color& color) {
  // A fully transparent colour is not drawn at all, leaving the current source and path untouched.
  if (color.alpha <= 0) {
    return;
  }
  setSourceColor(cr, color);
  cairo_rectangle(cr, rect.origin.x, rect.origin.y, rect.size.width, rect.size.height);
  cairo_fill(cr);
}

void fillRect(cairo_t* cr, const Rect& rect, const Fill& fill, Point phase) {
  if (const auto* color = std::get_if<Color>(&fill)) {
    fillRect(cr, rect, *color);
    return;
  }
  const auto& image = std::get<PatternColor>(fill).image;
  if (!image || image->isEmpty()) {
    return;
  }
  cairo_pattern_t* pattern = cairo_pattern_create_for_surface(image->surface());
  cairo_pattern_set_extend(pattern, CAIRO_EXTEND_REPEAT);
  cairo_matrix_t matrix;
  // Scaling by the picture's scale makes one tile span pixelWidth / scale points. The translate by
  // -phase shifts the tile grid so that it starts at phase.
  cairo_matrix_init_scale(&matrix, image->scale(), image->scale());
  cairo_matrix_translate(&matrix, -phase.x, -phase.y);
  cairo_pattern_set_matrix(pattern, &matrix);
  cairo_set_source(cr, pattern);
  cairo_rectangle(cr, rect.origin.x, rect.origin.y, rect.size.width, rect.size.height);
  cairo_fill(cr);
  cairo_pattern_destroy(pattern);
}

void roundedRectPath(cairo_t* cr, const Rect& rect, double radius) {
  // The radius is capped at half the shorter side, so a 10-by-40 rectangle with radius 8 uses 5
  // and becomes a pill shape.
  const double r = std::min({radius, rect.size.width / 2, rect.size.height / 2});
  const double x = rect.origin.x, y = rect.origin.y, w = rect.size.width, h = rect.size.height;
  // A new sub-path keeps the first arc from joining a line from the current point. The four arcs
  // then go clockwise from the top-right corner.
  cairo_new_sub_path(cr);
  cairo_arc(cr, x + w - r, y + r, r, -M_PI / 2, 0);
  cairo_arc(cr, x + w - r, y + h - r, r, 0, M_PI / 2);
  cairo_arc(cr, x + r, y + h - r, r, M_PI / 2, M_PI);
  cairo_arc(cr, x + r, y + r, r, M_PI, 3 * M_PI / 2);
  cairo_close_path(cr);
}

void drawImage(cairo_t* cr, const Image& image, const Rect& rect, double alpha,
               std::optional<Color> tint, bool tintAutomatic) {
  if (image.isEmpty() || rect.size.width <= 0 || rect.size.height <= 0) {
    return;
  }
  // Only a tint can make a mask. Pictures in automatic mode are tinted only when the caller passes
  // tintAutomatic.
  const bool asMask =
      tint && (image.renderingMode() == ImageRenderingMode::AlwaysTemplate ||
               (tintAutomatic && image.renderingMode() == ImageRenderingMode::Automatic));
  const std::optional<Color> maskColor = asMask ? tint : std::nullopt;
  const double scale = image.scale();
  const double pixelWidth = image.pixelWidth();
  const double pixelHeight = image.pixelHeight();
  if (!image.isResizable()) {
    drawPart(cr, image.surface(), 0, 0, pixelWidth, pixelHeight, rect, alpha, maskColor);
    return;
  }
  // Nine parts: the caps keep their size in points, the middle row and column stretch.
  // Caps wider than the rectangle share it in proportion to their sizes (a left cap of 0
  // and a right one of 31 give the whole of a 20-point rectangle to the right cap); caps
  // wider than the picture itself are cut to it, the first cap first.
  const EdgeInsets& caps = image.capInsets();
  // Caps are clamped in points to the picture's size, the left or top one first. A picture 30
  // points wide with caps of 20 and 20 keeps 20 and 10. Non-finite caps count as 0.
  auto capsWithin = [](double first, double last, double extent) {
    first = std::isfinite(first) ? std::clamp(first, 0.0, extent) : 0.0;
    last = std::isfinite(last) ? std::clamp(last, 0.0, extent - first) : 0.0;
    return std::pair{first, last};
  };
  // Caps shrink only when together they exceed the destination. Caps of 10 and 30 in a 20-point
  // rectangle become 5 and 15.
  auto split = [](double first, double last, double available) {
    const double total = first + last;
    if (total > available && total > 0) {
      return std::pair{first * available / total, last * available / total};
    }
    return std::pair{first, last};
  };
  const auto [capLeft, capRight] = capsWithin(caps.left, caps.right, pixelWidth / scale);
  const auto [capTop, capBottom] = capsWithin(caps.top, caps.bottom, pixelHeight / scale);
  const auto [left, right] = split(capLeft, capRight, rect.size.width);
  const auto [top, bottom] = split(capTop, capBottom, rect.size.height);
  // Source edges are in pixels, with the caps times the scale measured from each side. With scale
  // 2, a width of 60 pixels and caps of 5 and 10 give edges 0, 10, 40 and 60.
  const double srcColumns[4] = {0, capLeft * scale, pixelWidth - capRight * scale, pixelWidth};
  const double srcRows[4] = {0, capTop * scale, pixelHeight - capBottom * scale, pixelHeight};
  const double destColumns[4] = {rect.origin.x, rect.origin.x + left,
                                 rect.origin.x + rect.size.width - right,
                                 rect.origin.x + rect.size.width};
  const double destRows[4] = {rect.origin.y, rect.origin.y + top,
                              rect.origin.y + rect.size.height - bottom,
                              rect.origin.y + rect.size.height};
  // The nine parts are drawn row by row. A stretched middle part of zero width or height is
  // skipped by drawPart.
  for (int row = 0; row < 3; ++row) {
    for (int column = 0; column < 3; ++column) {
      const Rect dest{
          {destColumns[column], destRows[row]},
          {destColumns[column + 1] - destColumns[column], destRows[row + 1] - destRows[row]}};
      drawPart(cr, image.surface(), srcColumns[column], srcRows[row],
               srcColumns[column + 1] - srcColumns[column], srcRows[row + 1] - srcRows[row], dest,
               alpha, maskColor);
    }
  }
}

}  // namespace platform
