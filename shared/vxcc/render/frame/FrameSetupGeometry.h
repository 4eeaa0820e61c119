#pragma once

#include <array>

#include "shared/vxcc/base/projection/Vec2.h"
#include "shared/vxcc/view/VXViewState.h"

// What a frame's set-up derives from its view, without GL: the ground the screen covers, the
// step labels are spread by, and the strength of terrain shading.

// The screen's diagonals on the ground: r the diagonal's length in Mercator units, and the
// angles (radians) of the two directions from the centre towards the screen corners, bearing
// included. The far corners lie on the directions' negative side.
struct ViewDiagonals {
  float r = 0.0f;
  float e = 0.0f;
  float g = 0.0f;
};
ViewDiagonals viewDiagonals(const VXViewState& view);

// Far-left, far-right, near-left, near-right, in Mercator units. Flat, the rotated screen
// rectangle; tilted, a trapezoid reaching 2.7 diagonals ahead and 0.17 behind, widened.
using ViewQuadrilateral = std::array<vec2<float>, 4>;
ViewQuadrilateral viewQuadrilateral(const VXViewState& view, bool view3D);

// The ground corners of the view about its centre, in the quadrilateral's order, that the
// place clustering searches: flat, the turned screen rectangle; tilted, the far pair 2.7 half
// diagonals ahead and the near pair half a half diagonal behind.
std::array<vec2<double>, 4> computeViewCorners(const VXViewState& view, bool view3D);

// (0, s) turned by the bearing (degrees), s a twentieth of the area's height in whole units.
vec2<float> labelStepVector(const MercatorBox& firstArea, float angle);

struct TerrainShading {
  float strength = 0.0f;
  bool visible = false;
};
// Full strength up to zoom 13, fading to none at 16 and never below; only flat frames with a
// terrain renderer show it.
TerrainShading terrainShading(float zoom, bool terrainRendererExists, bool view3D);
