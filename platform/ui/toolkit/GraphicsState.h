#pragma once

#include <optional>

#include "platform/ui/Color.h"
#include "platform/ui/Geometry.h"

typedef struct _cairo cairo_t;

namespace platform {

// Drawing state that views set on a Cairo context for the drawing that follows, beside
// Cairo's own (line width, line join): how text is inked and the shadow cast under it.
// It lives as long as the context and is not part of cairo_save/cairo_restore, so whoever
// sets it sets it back.

// Fill paints the glyphs; stroke draws their outlines with the context's line width and
// line join; fill and stroke does both, the outline over the fill.
enum class TextDrawingMode { Fill, Stroke, FillStroke };

void setTextDrawingMode(cairo_t* cr, TextDrawingMode mode);
TextDrawingMode textDrawingMode(cairo_t* cr);

// A shadow without blur: what is drawn is first drawn moved by the offset, in its colour.
struct Shadow {
  Size offset;
  Color color;
};

void setShadow(cairo_t* cr, std::optional<Shadow> shadow);
std::optional<Shadow> shadow(cairo_t* cr);

// Strokes the current path in the colour with the context's line settings, its shadow
// first; the path is consumed.
void strokePathWithShadow(cairo_t* cr, const Color& color);

}  // namespace platform
