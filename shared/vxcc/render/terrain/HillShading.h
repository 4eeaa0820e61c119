#pragma once

#include <array>

#include "shared/vxcc/base/projection/Vec2.h"
#include "shared/vxcc/items/pipeline/RenderQueue.h"

class ElevationManager;
struct VXViewState;

// Hill shading of flat frames: a mesh of the ground's heights under the screen whose vertex
// colours darken the slopes facing away from the light and brighten the others, multiplied
// into the areas drawn so far. The water and the other categories that must keep their
// colours are drawn again on top by the caller. The frame is never read back: multiplying in
// place gives what draping a picture of the frame over the mesh would.
class HillShading {
 public:
  // Cells per side of the shading mesh at a zoom: finest around zoom 13 where the relief shows
  // most, coarser towards both ends, never fewer than one.
  static int meshCells(float zoom);
  // The ground under a flat view's screen, in Mercator units: the top-left, top-right,
  // bottom-right and bottom-left corners of the screen in that order, bearing included.
  static std::array<vec2<double>, 4> screenCorners(const VXViewState& view);

  HillShading() = default;
  HillShading(const HillShading&) = delete;
  HillShading& operator=(const HillShading&) = delete;

  // GL thread, inside a flat frame whose areas are drawn: shades them over the heights of
  // `elevations` (flat ground without).
  void draw(const VXViewState& view, ElevationManager* elevations);

  // The steps of draw, apart for measurements. The shaded mesh under the screen.
  void buildMesh(const VXViewState& view, ElevationManager* elevations);
  // Multiplies the mesh's colours into the frame, flat in the frame's projection whatever the
  // heights.
  void drawMesh(const VXViewState& view);

 private:
  // The mesh of the last draw, anchored at `origin_`.
  RenderQueue queue_;
  vec2<int32_t> origin_;
};
