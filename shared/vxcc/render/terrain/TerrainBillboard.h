#pragma once

#include <array>

#include "shared/vxcc/base/projection/Vec2.h"
#include "shared/vxcc/style/gl/Matrix4.h"

class TerrainHeightSource;
struct VXViewState;

// One icon standing on the terrain, facing the camera: its quad in eye coordinates, drawn
// with the frame's projection and no model-view.
struct TerrainBillboard {
  // Top-left, top-right, bottom-right, bottom-left of the image; x, y, z each.
  std::array<float, 12> corners{};
  // Window depth of the point it stands on: the farthest are drawn first.
  float depth = 0.0f;
  // The terrain height it stands at, in metres.
  float height = 0.0f;
};

// The matrices a terrain frame places billboards with: the camera's model-view scaled to the
// map with its heights, lifted by the view's terrain clearance, and the frame's projection.
struct TerrainBillboardFrame {
  Matrix4 modelView = Matrix4::identity();
  Matrix4 projection = Matrix4::identity();
  int viewport[4] = {0, 0, 0, 0};
  // Eye units per window pixel at the view centre's depth on the ground, across and up.
  float eyePerPixelX = 0.0f;
  float eyePerPixelY = 0.0f;

  // False for a view or matrices that place nothing (no area, a singular camera).
  static bool make(const VXViewState& view, const Matrix4& modelView, const Matrix4& projection,
                   TerrainBillboardFrame& out);
};

// The billboard of an icon of `size` pixels (as drawn at the view centre's depth; nearer icons
// are larger, farther ones smaller) whose `anchor` pixel, from its left and top edge, stands on
// the Mercator point (x, y) at the terrain height there. False when that point lies outside the
// view's frustum; `out.height` is the height used in any case.
bool makeTerrainBillboard(const TerrainBillboardFrame& frame, const VXViewState& view,
                          const TerrainHeightSource* heights, double x, double y, vec2<float> size,
                          vec2<float> anchor, TerrainBillboard& out);
