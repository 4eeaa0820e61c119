#pragma once

class MatrixStack;
struct VXViewState;

// Pushes the model-view matrix and moves it to map point (x, y) at the view's scale and
// density, so that one unit drawn is one Mercator unit; the caller pops it.
void pushMapPosition(MatrixStack& matrices, const VXViewState& view, bool view3D, double x,
                     double y);
