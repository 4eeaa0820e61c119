/*
 * Extracts six clip planes from the product of the stored projection and model-view matrices,
 * normalises them, and tests points against them. Set both matrices and call extractPlanes before
 * either test; the tests only read `planes`. containsPoint rejects a point outside any plane.
 * intersectsPoints checks each plane in turn, four points per vector step plus a scalar pass for
 * the rest, and returns 0 as soon as one plane has every point outside it.
 */
#include "shared/vxcc/style/gl/Frustum.h"

#include <cmath>

namespace {

// Four points are tested together: one vector lane each.
constexpr int kLanes = 4;
using Lanes = float __attribute__((vector_size(kLanes * sizeof(float))));
using LaneMask = int __attribute__((vector_size(kLanes * sizeof(int))));

// The comparison is negated so that a distance of exactly 0 counts as outside. A NaN distance, for
// which every comparison is false, also counts as outside.
bool outside(const float plane[4], float x, float y, float z) {
  return !(plane[0] * x + plane[1] * y + plane[2] * z + plane[3] > 0.0f);
}

}  // namespace

void Frustum::extractPlanes() {
  const Matrix4 clip = projection * modelView;
  // clip[column * 4 + index] reads row `index` of the column-major product. Each plane is row 3
  // plus or minus row 0, 1 or 2, taken column by column.
  auto row = [&clip](int index, int column) { return clip[column * 4 + index]; };
  for (int column = 0; column < 4; ++column) {
    planes[0][column] = row(3, column) - row(0, column);
    planes[1][column] = row(3, column) + row(0, column);
    planes[2][column] = row(3, column) + row(1, column);
    planes[3][column] = row(3, column) - row(1, column);
    planes[4][column] = row(3, column) - row(2, column);
    planes[5][column] = row(3, column) + row(2, column);
  }
  for (auto& plane : planes) {
    // Dividing by the normal's length turns a·x + b·y + c·z + d into a signed distance. A
    // zero-length normal is left undivided.
    const float length = std::sqrt(plane[0] * plane[0] + plane[1] * plane[1] + plane[2] * plane[2]);
    if (length != 0.0f) {
      for (float& value : plane) {
        value /= length;
      }
    }
  }
}

int Frustum::containsPoint(float x, float y, float z) const {
  for (const auto& plane : planes) {
    if (outside(plane, x, y, z)) {
      return 0;
    }
  }
  return 1;
}

int Frustum::intersectsPoints(int n, const float* points) const {
  if (n <= 0 || points == nullptr) {
    return 0;
  }
  // Points are packed x, y, z. For example, n = 10 gives two blocks (points 0–7), and points 8 and
  // 9 go through the scalar loop.
  const int blocks = n / kLanes;
  for (const auto& plane : planes) {
    // Lanes count down by one for every point inside (the comparison is false for NaN).
    LaneMask insideLanes = {0, 0, 0, 0};
    for (int block = 0; block < blocks; ++block) {
      const float* p = points + block * kLanes * 3;
      const Lanes x = {p[0], p[3], p[6], p[9]};
      const Lanes y = {p[1], p[4], p[7], p[10]};
      const Lanes z = {p[2], p[5], p[8], p[11]};
      // A vector comparison yields -1 in each true lane and 0 otherwise, so each lane goes down by
      // one for every inside point.
      insideLanes += plane[0] * x + plane[1] * y + plane[2] * z + plane[3] > 0.0f;
    }
    // Outside = points in blocks minus inside points. For example, 2 blocks with 5 points inside
    // gives 8 + (-5) = 3.
    int outsideCount =
        blocks * kLanes + insideLanes[0] + insideLanes[1] + insideLanes[2] + insideLanes[3];
    for (int point = blocks * kLanes; point < n; ++point) {
      const float* p = points + point * 3;
      outsideCount += outside(plane, p[0], p[1], p[2]) ? 1 : 0;
    }
    // The set is culled only when this one plane rejects every point; points outside different
    // planes do not add up.
    if (outsideCount == n) {
      return 0;
    }
  }
  return 1;
}
