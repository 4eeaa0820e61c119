/*
 * Checks Frustum's plane extraction and point tests against hand-worked planes and against a
 * reference that tests points one at a time. Each Frustum is filled by setting modelView and
 * projection and calling extractPlanes before any query. A point counts as inside a plane only
 * when a·x + b·y + c·z + d is strictly positive. The random test builds its matrices with
 * MatrixStack and copies them out through getMatrix.
 */
#include "shared/vxcc/style/gl/Frustum.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "shared/vxcc/style/gl/MatrixStack.h"

namespace {

Frustum identityFrustum() {
  Frustum frustum;
  frustum.modelView = Matrix4::identity();
  frustum.projection = Matrix4::identity();
  frustum.extractPlanes();
  return frustum;
}

// One point at a time, as the record is defined.
int intersectsOneByOne(const Frustum& frustum, int n, const float* points) {
  // A count of zero or less never intersects, and the pointer is not read.
  if (n <= 0) {
    return 0;
  }
  for (const auto& plane : frustum.planes) {
    int outside = 0;
    for (int index = 0; index < n; ++index) {
      const float* p = points + index * 3;
      // A point exactly on the plane (distance 0), or one with a NaN coordinate, fails the > test
      // and counts as outside.
      outside += plane[0] * p[0] + plane[1] * p[1] + plane[2] * p[2] + plane[3] > 0.0f ? 0 : 1;
    }
    // The set is rejected only when one single plane has every point outside it; points that lie
    // outside different planes still intersect.
    if (outside == n) {
      return 0;
    }
  }
  return 1;
}

TEST(FrustumTest, IdentityViewIsTheUnitCube) {
  const Frustum frustum = identityFrustum();
  const float right[4] = {-1, 0, 0, 1};
  const float nearPlane[4] = {0, 0, 1, 1};
  for (int component = 0; component < 4; ++component) {
    EXPECT_FLOAT_EQ(frustum.planes[0][component], right[component]);
    EXPECT_FLOAT_EQ(frustum.planes[5][component], nearPlane[component]);
  }
  EXPECT_EQ(frustum.containsPoint(0, 0, 0), 1);
  // (1, 0, 0) lies exactly on plane 0: -1·1 + 1 = 0, which is not inside.
  EXPECT_EQ(frustum.containsPoint(1, 0, 0), 0);
  EXPECT_EQ(frustum.containsPoint(std::numeric_limits<float>::quiet_NaN(), 0, 0), 0);
}

TEST(FrustumTest, BoxCornersAgainstThePlanes) {
  const Frustum frustum = identityFrustum();
  EXPECT_EQ(frustum.intersectsPoints(0, nullptr), 0);
  EXPECT_EQ(frustum.intersectsPoints(-3, nullptr), 0);
  float corners[24];
  for (int corner = 0; corner < 8; ++corner) {
    corners[corner * 3] = (corner & 1) ? 0.5f : -0.5f;
    corners[corner * 3 + 1] = (corner & 2) ? 0.5f : -0.5f;
    // z of -2 or -3 gives z + 1 of -1 or -2 on plane 5, so all eight corners are outside the near
    // plane and the box misses.
    corners[corner * 3 + 2] = (corner & 4) ? -3.0f : -2.0f;
  }
  EXPECT_EQ(frustum.intersectsPoints(8, corners), 0);
  // Moving corner 7 to the origin puts one point inside every plane, so the box now counts.
  corners[21] = 0.0f;
  corners[22] = 0.0f;
  corners[23] = 0.0f;
  EXPECT_EQ(frustum.intersectsPoints(8, corners), 1);
}

TEST(FrustumTest, ZeroPlanesAreNotDivided) {
  Frustum frustum;
  frustum.modelView = Matrix4::identity();
  frustum.projection = Matrix4{};
  // An all-zero projection gives zero-length planes, which must come out as zeros rather than the
  // NaN or infinity a division by their length would give.
  frustum.extractPlanes();
  for (const auto& plane : frustum.planes) {
    for (float value : plane) {
      EXPECT_EQ(value, 0.0f);
    }
  }
}

TEST(FrustumTest, FourAtATimeMatchesOneAtATime) {
  std::mt19937 random(20240611);
  std::uniform_real_distribution<float> angle(-180.0f, 180.0f);
  std::uniform_real_distribution<float> coordinate(-400.0f, 400.0f);
  // Counts from 1 to 17 take every remainder modulo four several times, so both full groups of
  // four and leftover points are compared.
  std::uniform_int_distribution<int> count(1, 17);
  int visible = 0;
  for (int round = 0; round < 100000; ++round) {
    MatrixStack stack;
    stack.matrixMode(kMatrixProjection);
    stack.frustum(-1.0f, 1.0f, -0.75f, 0.75f, 1.0f, 500.0f);
    stack.matrixMode(kMatrixModelView);
    stack.rotate(angle(random) / 3.0f, 1, 0, 0);
    // The z offset spans -450 to -50, inside the 1 to 500 depth range of the frustum above.
    stack.translate(0, 0, -coordinate(random) / 2.0f - 250.0f);
    stack.rotateZ(angle(random));
    Frustum frustum;
    stack.getMatrix(kMatrixProjection, frustum.projection.m.data());
    stack.getMatrix(kMatrixModelView, frustum.modelView.m.data());
    frustum.extractPlanes();
    const int n = count(random);
    float points[17 * 3];
    for (int index = 0; index < n * 3; ++index) {
      points[index] = coordinate(random);
    }
    const int expected = intersectsOneByOne(frustum, n, points);
    ASSERT_EQ(frustum.intersectsPoints(n, points), expected) << "round " << round;
    visible += expected;
  }
  // Both bounds make sure the random scenes produce visible and hidden point sets alike.
  EXPECT_GT(visible, 1000);
  EXPECT_LT(visible, 99000);
}

}  // namespace
