#pragma once

#include "platform/ui/toolkit/Bitmap.h"

typedef struct _cairo cairo_t;

namespace platform {

class View;
class Window;

// Draws the view into the context, whose user space is the view's bounds coordinates:
// background, own drawing, then the subviews in order. Hidden subtrees are skipped,
// `clipsToBounds` clips a view and its children, alpha goes through a group, transforms
// apply about the centre. The view's own position and transform are not applied.
void renderView(View& view, cairo_t* cr);

// The view's bounds drawn at a scale: a picture of bounds × scale pixels, rounded up.
Bitmap renderView(View& view, double scale);

// The whole window after laying it out: its views, the presented controllers' views, the
// 20-point status strip (in the colour of the navigation bar right under it, black without
// one) and the alert layer.
Bitmap renderWindow(Window& window, double scale);

}  // namespace platform
