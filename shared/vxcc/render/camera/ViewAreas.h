#pragma once

#include <array>

#include "shared/vxcc/view/VXViewState.h"

// The factors the first area is scaled by (area 0) and the second (area 6 in 2D); the frame
// uses 1.0 for both.
using ViewAreaFactors = std::array<float, 2>;

// Fills the ten visible areas of a view from its centre, bearing, viewport, density, scale,
// zoom and camera: the boxes that tile selection, labels and traffic requests query. A tilted
// view without terrain reaches further ahead than behind; with terrain (drawn over its own
// tiles) the first area reaches as far ahead as behind and no area grows with the tilt.
void computeViewAreas(VXViewState& view, bool is3D, const ViewAreaFactors& factors = {1.0f, 1.0f},
                      bool terrain = false);

// The first area of a tilted frame grown on every side by k times its width, k = zoom − 12
// (at most 6), so tiles towards the horizon are found.
void growTiltedFirstArea(VXViewState& view);
