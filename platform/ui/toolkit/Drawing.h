#pragma once

#include <optional>

#include "platform/ui/Color.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/toolkit/Fill.h"
#include "platform/ui/toolkit/Image.h"

typedef struct _cairo cairo_t;

namespace platform {

// Cairo drawing shared by the views, in the view's own coordinates (points).

void setSourceColor(cairo_t* cr, const Color& color);
void fillRect(cairo_t* cr, const Rect& rect, const Color& color);
// Paints the rectangle with the fill; a pattern tiles from `phase`.
void fillRect(cairo_t* cr, const Rect& rect, const Fill& fill, Point phase = {});
void roundedRectPath(cairo_t* cr, const Rect& rect, double radius);

// Draws the picture into the rectangle, stretched to it; a resizable picture keeps its
// caps unscaled and stretches only its middle. With a tint, a template picture (or one
// whose rendering mode is automatic when `tintAutomatic` holds) is drawn as a mask of that
// colour.
void drawImage(cairo_t* cr, const Image& image, const Rect& rect, double alpha = 1,
               std::optional<Color> tint = std::nullopt, bool tintAutomatic = false);

}  // namespace platform
