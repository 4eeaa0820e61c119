#pragma once

#include "shared/vxcc/style/gl/Matrix4.h"

// The six clip planes of a view, for culling points and boxes before they are drawn. Callers
// copy the projection and model-view tops (MatrixStack::getMatrix 33 and 32) into the record,
// then extract the planes once per view.
struct Frustum {
  // Plane i = (a, b, c, d), in the order right, left, bottom, top, far, near. A point is inside
  // a plane when a·x + b·y + c·z + d > 0, so a point on a plane, or one with a NaN coordinate,
  // is outside.
  float planes[6][4] = {};
  Matrix4 modelView;
  Matrix4 projection;

  void extractPlanes();
  // 1 when the point is inside all six planes.
  int containsPoint(float x, float y, float z) const;
  // 0 when all n points (x, y, z each) lie outside one and the same plane, else 1; 0 for n ≤ 0.
  // Conservative: a box spread over several planes counts as visible.
  int intersectsPoints(int n, const float* points) const;
};
