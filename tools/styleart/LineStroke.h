#pragma once

#include <cairo.h>

#include "shared/vxcc/base/text/GLColor.h"
#include "shared/vxcc/style/VXStyle.h"

// Cairo sources and strokes as a style record gives them: the sheets and previews of the
// style tools draw lines the same way. The current path is kept for the next stroke.
void setStyleColour(cairo_t* cr, const GLColor& colour);

// The line's casing: its outline on both sides of the fill. Nothing without an outline.
void strokeLineCasing(cairo_t* cr, const VXLineStyle& line, double scale = 1.0);
// The line's fill, dashed when it takes a dash row.
void strokeLineFill(cairo_t* cr, const VXLineStyle& line, double scale = 1.0);
