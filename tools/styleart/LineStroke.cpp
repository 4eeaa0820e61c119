/*
 * Strokes a style record's line along the caller's current path: the casing first, then the fill
 * over it. Both use round caps and joins and keep the path for the next stroke.
 */
#include "tools/styleart/LineStroke.h"

void setStyleColour(cairo_t* cr, const GLColor& colour) {
  cairo_set_source_rgba(cr, colour.r, colour.g, colour.b, colour.a);
}

void strokeLineCasing(cairo_t* cr, const VXLineStyle& line, double scale) {
  if (!line.outline) {
    return;
  }
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  setStyleColour(cr, line.outlineColor.value);
  // The casing covers the fill plus an outline on each side: fill 4, outline 1 and scale 2 give (4
  // + 2) * 2 = 12.
  cairo_set_line_width(cr, (line.fillWidth + 2 * line.outlineWidth) * scale);
  cairo_stroke_preserve(cr);
}

void strokeLineFill(cairo_t* cr, const VXLineStyle& line, double scale) {
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  setStyleColour(cr, line.fillColor.value);
  const double width = line.fillWidth * scale;
  cairo_set_line_width(cr, width);
  // A sketch of a dash row: the renderer's rows are its own.
  if (line.patternType != 0) {
    const double dashes[] = {width * 3, width * 2};
    cairo_set_dash(cr, dashes, 2, 0);
  }
  cairo_stroke_preserve(cr);
  // The dash is cleared so that later strokes on this context are solid.
  cairo_set_dash(cr, nullptr, 0, 0);
}
