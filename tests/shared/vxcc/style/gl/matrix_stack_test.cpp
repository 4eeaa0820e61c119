/*
 * Checks MatrixStack's projection builders, its multiplication order, axis rotations, push and
 * pop, change flags and handling of degenerate or unknown input. Matrices are column-major arrays
 * of 16 floats, so a translation shows up in elements 12 to 14. A new stack starts in model-view
 * mode, which is why top(kMatrixModelView) is read without calling matrixMode first.
 */
#include "shared/vxcc/style/gl/MatrixStack.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// Streams the index so that a failure names the element that differs.
void expectElements(const Matrix4& matrix, const std::array<float, 16>& expected) {
  for (int element = 0; element < 16; ++element) {
    EXPECT_FLOAT_EQ(matrix[element], expected[static_cast<std::size_t>(element)]) << element;
  }
}

TEST(MatrixStackTest, OrthoAndFrustumOnIdentity) {
  MatrixStack stack;
  stack.ortho(-1, 1, -1, 1, -1, 1);
  std::array<float, 16> expected = Matrix4::identity().m;
  // ortho(-1, 1, -1, 1, -1, 1) gives 2/(r-l) = 1 and 2/(t-b) = 1 with zero offsets, so only
  // -2/(f-n) = -1 differs from identity.
  expected[10] = -1;
  expectElements(stack.top(kMatrixModelView), expected);

  stack.loadIdentity();
  stack.frustum(-1, 1, -1, 1, 1, 3);
  // frustum(-1, 1, -1, 1, 1, 3) gives 2n/(r-l) = 1, 2n/(t-b) = 1, -(f+n)/(f-n) = -2, -1 in element
  // 11 and -2fn/(f-n) = -3 in element 14.
  expected = {};
  expected[0] = 1;
  expected[5] = 1;
  expected[10] = -2;
  expected[11] = -1;
  expected[14] = -3;
  expectElements(stack.top(kMatrixModelView), expected);
}

TEST(MatrixStackTest, MultiplyPutsTheGivenMatrixOnTheLeft) {
  MatrixStack stack;
  stack.translate(1, 2, 3);
  const Matrix4 translation = stack.top(kMatrixModelView);
  Matrix4 scaling = Matrix4::identity();
  scaling[0] = scaling[5] = scaling[10] = 2;
  stack.multiply(scaling);
  EXPECT_EQ(stack.top(kMatrixModelView), scaling * translation);
  EXPECT_NE(stack.top(kMatrixModelView), translation * scaling);
  // With the scaling on the left, the translation column is scaled as well: 2·1 = 2 in element 12,
  // where translation * scaling would keep 1.
  EXPECT_FLOAT_EQ(stack.top(kMatrixModelView)[12], 2);
}

TEST(MatrixStackTest, RotationsAboutAxes) {
  MatrixStack stack;
  stack.translate(5, 6, 0);
  stack.rotate(60, 0, 0, 0);
  // A zero axis is not normalised: R is cos(60) on the diagonal.
  std::array<float, 16> expected = Matrix4::identity().m;
  expected[0] = expected[5] = expected[10] = 0.5f;
  // The rotation multiplies on the right of the translation, so elements 12 and 13 keep their
  // values of 5 and 6.
  expected[12] = 5;
  expected[13] = 6;
  expectElements(stack.top(kMatrixModelView), expected);

  MatrixStack byAxis;
  // An axis of length 2 is normalised, so this must equal rotateZ(90) within float error.
  byAxis.rotate(90, 0, 0, 2);
  MatrixStack aboutZ;
  aboutZ.rotateZ(90);
  for (int element = 0; element < 16; ++element) {
    EXPECT_NEAR(byAxis.top(kMatrixModelView)[element], aboutZ.top(kMatrixModelView)[element],
                1e-6)
        << element;
  }
  // Element 1 is row 1 of column 0, which holds sin 90° = 1.
  EXPECT_NEAR(aboutZ.top(kMatrixModelView)[1], 1.0f, 1e-6);
}

TEST(MatrixStackTest, FlagsFollowTheCurrentStack) {
  MatrixStack stack;
  // Both flags are cleared first so that only the calls below can raise them; switching the mode
  // alone raises neither.
  stack.clearMvpChanged();
  stack.clearTextureChanged();
  stack.matrixMode(kMatrixTexture);
  EXPECT_FALSE(stack.mvpChanged());
  EXPECT_FALSE(stack.textureChanged());
  // push on the texture stack marks only textureChanged.
  stack.push();
  EXPECT_TRUE(stack.textureChanged());
  EXPECT_FALSE(stack.mvpChanged());
  stack.translate(0.5f, 0, 0);
  stack.matrixMode(kMatrixProjection);
  stack.translate(1, 0, 0);
  EXPECT_TRUE(stack.mvpChanged());

  stack.matrixMode(kMatrixModelView);
  float destination[20] = {};
  // getMatrix chooses the stack by its code rather than by the current mode, copies 16 floats and
  // returns the position just past them.
  float* end = stack.getMatrix(kMatrixTexture, destination);
  EXPECT_EQ(end, destination + 16);
  EXPECT_FLOAT_EQ(destination[12], 0.5f);
  // The earlier push is never popped, so the texture stack is still 2 deep.
  EXPECT_EQ(stack.depth(kMatrixTexture), 2u);
}

TEST(MatrixStackTest, PushAndPopKeepTheTop) {
  MatrixStack stack;
  stack.translate(1, 0, 0);
  // Each push copies the top, so each translate adds 1: 1 + 12 = 13.
  for (int depth = 0; depth < 12; ++depth) {
    stack.push();
    stack.translate(1, 0, 0);
  }
  EXPECT_FLOAT_EQ(stack.top(kMatrixModelView)[12], 13);
  for (int depth = 0; depth < 12; ++depth) {
    stack.pop();
  }
  EXPECT_FLOAT_EQ(stack.top(kMatrixModelView)[12], 1);
  EXPECT_EQ(stack.depth(kMatrixModelView), 1u);
}

TEST(MatrixStackDeathTest, LastEntryAndUnknownCodes) {
  MatrixStack stack;
  stack.translate(3, 0, 0);
  // The checks after this hold either way: in a debug build the pop runs in a child process that
  // dies; otherwise the pop must leave depth 1 and the top as they were.
  EXPECT_DEBUG_DEATH(stack.pop(), "pop would empty a matrix stack");
  EXPECT_EQ(stack.depth(kMatrixModelView), 1u);
  EXPECT_FLOAT_EQ(stack.top(kMatrixModelView)[12], 3);

  float destination[16] = {7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7};
  float* answer = destination;
  // An unknown code returns the destination with nothing written; the 7s show that no element was
  // overwritten.
  EXPECT_DEBUG_DEATH(answer = stack.getMatrix(35, destination), "codes 32, 33 and 34");
  EXPECT_EQ(answer, destination);
  EXPECT_FLOAT_EQ(destination[0], 7);
}

TEST(MatrixStackTest, DegenerateProjectionsGiveIeeeValues) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  MatrixStack stack;
  // With r equal to l, 2/(r-l) divides by zero, so the element is not finite.
  stack.ortho(1, 1, 0, 1, 0, 1);
  EXPECT_FALSE(std::isfinite(stack.top(kMatrixModelView)[0]));
  stack.loadIdentity();
  stack.frustum(-1, 1, 2, 2, 1, 1);
  EXPECT_FALSE(std::isfinite(stack.top(kMatrixModelView)[5]));
  stack.loadIdentity();
  // A NaN angle and a NaN axis component both pass into the matrix as NaN.
  stack.rotate(nan, 0, 0, 1);
  EXPECT_TRUE(std::isnan(stack.top(kMatrixModelView)[0]));
  stack.loadIdentity();
  stack.rotate(30, nan, 0, 1);
  EXPECT_TRUE(std::isnan(stack.top(kMatrixModelView)[5]));
}

}  // namespace
