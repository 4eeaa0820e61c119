/*
 * Draws the text twice inside one saved graphics state. A white stroked pass makes the outline,
 * then a filled pass in the label's own colour follows with its shadow offset zeroed.
 */
#include "TSMapsFramework/TSMaps/View/controls/TSOutlinedLabel.h"

#include <cairo.h>

#include "platform/ui/toolkit/Colors.h"
#include "platform/ui/toolkit/GraphicsState.h"

void TSOutlinedLabel::drawTextInRect(cairo_t* cr, const platform::Rect& rect) {
  cairo_save(cr);
  cairo_set_line_width(cr, 1.0);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  platform::setTextDrawingMode(cr, platform::TextDrawingMode::Stroke);
  TextPass outline = textPass();
  outline.textColor = platform::whiteColor();
  drawText(cr, rect, outline);

  platform::setTextDrawingMode(cr, platform::TextDrawingMode::Fill);
  TextPass fill = textPass();
  fill.shadowOffset = {0, 0};
  drawText(cr, rect, fill);
  cairo_restore(cr);
}
