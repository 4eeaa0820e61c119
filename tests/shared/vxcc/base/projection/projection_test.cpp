/*
 * Checks the float projection helpers against GLU's gluProject and gluUnProject on random cameras,
 * then checks that degenerate inputs make them answer false and how projectedSegmentExtent bounds
 * a segment on screen. The local helpers build column-major perspective and look-at matrices in
 * float, the form the functions under test take. widened copies the same rounded values to double
 * for GLU, so both sides start from identical matrices and only their arithmetic differs.
 */
#include <GL/glu.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <numbers>
#include <random>

#include "shared/vxcc/base/projection/Projection.h"

namespace {

using Matrix = std::array<float, 16>;
using Vec3 = std::array<double, 3>;

// The view state's clip planes.
constexpr double kNear = 20.0;
constexpr double kFar = 7500.0;

// Builds a gluPerspective-style column-major matrix. f is the cotangent of half the vertical field
// of view, so 90 degrees gives f = 1. Entries 10 and 14 map eye depth between kNear and kFar, and
// entry 11 = -1 puts minus the eye-space z into w.
Matrix perspective(double fovyDegrees, double aspect) {
  const double f = 1.0 / std::tan(fovyDegrees * std::numbers::pi / 360.0);
  Matrix m{};
  m[0] = static_cast<float>(f / aspect);
  m[5] = static_cast<float>(f);
  m[10] = static_cast<float>((kFar + kNear) / (kNear - kFar));
  m[11] = -1.0f;
  m[14] = static_cast<float>(2.0 * kFar * kNear / (kNear - kFar));
  return m;
}

// A zero vector has length 0 and gives NaN components, so callers must pass a vector with some
// length.
Vec3 normalised(Vec3 v) {
  const double length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  return {v[0] / length, v[1] / length, v[2] / length};
}

Vec3 cross(Vec3 a, Vec3 b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

double dot(Vec3 a, Vec3 b) {
  return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

// The rotation rows are side, trueUp and -forward, stored column-major so that m[4*i+k] is row k
// of column i. The translation is minus each row dotted with eye; for the third row that is
// -dot(-forward, eye) = dot(forward, eye). An up parallel to forward makes side NaN.
Matrix lookAt(Vec3 eye, Vec3 target, Vec3 up) {
  const Vec3 forward = normalised({target[0] - eye[0], target[1] - eye[1], target[2] - eye[2]});
  const Vec3 side = normalised(cross(forward, up));
  const Vec3 trueUp = cross(side, forward);
  Matrix m{};
  for (int i = 0; i < 3; ++i) {
    m[4 * i + 0] = static_cast<float>(side[i]);
    m[4 * i + 1] = static_cast<float>(trueUp[i]);
    m[4 * i + 2] = static_cast<float>(-forward[i]);
  }
  m[12] = static_cast<float>(-dot(side, eye));
  m[13] = static_cast<float>(-dot(trueUp, eye));
  m[14] = static_cast<float>(dot(forward, eye));
  m[15] = 1.0f;
  return m;
}

// Each float widens to double exactly, so GLU sees the same numbers the float functions see.
std::array<double, 16> widened(const Matrix& m) {
  std::array<double, 16> wide{};
  for (int i = 0; i < 16; ++i) {
    wide[i] = m[i];
  }
  return wide;
}

}  // namespace

TEST(Projection, MatchesGluOnRandomCameras) {
  // A fixed seed makes every run draw the same 1000 set-ups, so a failing set-up number can be
  // replayed.
  std::mt19937 random(1213);
  std::uniform_real_distribution<double> coordinate(-2000.0, 2000.0);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  std::uniform_int_distribution<int> sizes(64, 2048);
  std::uniform_int_distribution<int> origins(-100, 100);
  int checked = 0;
  for (int setup = 0; setup < 1000; ++setup) {
    // The viewport origin is drawn from [-100, 100] and its size from [64, 2048], so the origin
    // offset is exercised as well as the aspect ratio.
    const int viewport[4] = {origins(random), origins(random), sizes(random), sizes(random)};
    const Matrix projection =
        perspective(30.0 + 60.0 * unit(random), static_cast<double>(viewport[2]) / viewport[3]);
    // The eye is 100 to 1600 above the z = 0 plane that holds the target, and up is +z, so the
    // camera always looks downward at a slant.
    const Vec3 eye = {coordinate(random), coordinate(random), 100.0 + 1500.0 * unit(random)};
    const Vec3 target = {coordinate(random), coordinate(random), 0.0};
    const Matrix modelView = lookAt(eye, target, {0.0, 0.0, 1.0});
    // A point on the way from the eye towards the target, slightly off the axis.
    const double along = 0.05 + 0.9 * unit(random);
    // The point is rounded to float before its distance is measured, so distance and tolerance
    // belong to the point that is actually projected.
    const float object[3] = {
        static_cast<float>(eye[0] + along * (target[0] - eye[0]) + 50.0 * (unit(random) - 0.5)),
        static_cast<float>(eye[1] + along * (target[1] - eye[1]) + 50.0 * (unit(random) - 0.5)),
        static_cast<float>(eye[2] + along * (target[2] - eye[2]))};
    const double distance = std::hypot(object[0] - eye[0], object[1] - eye[1], object[2] - eye[2]);
    // Only points between 40 and 3750 from the eye are compared, keeping away from both clip
    // planes where depth precision is poor.
    if (distance < kNear * 2 || distance > kFar / 2) {
      continue;
    }

    const auto modelViewWide = widened(modelView);
    const auto projectionWide = widened(projection);
    double expected[3];
    ASSERT_EQ(gluProject(object[0], object[1], object[2], modelViewWide.data(),
                         projectionWide.data(), viewport, &expected[0], &expected[1], &expected[2]),
              GL_TRUE);
    float window[3];
    ASSERT_TRUE(projectToScreen(object, modelView.data(), projection.data(), viewport, window));
    // Only x and y are compared at a hundredth of a pixel. The window z that projectToScreen
    // returns is passed to both unprojections below, so they invert the same window point.
    ASSERT_NEAR(window[0], expected[0], 0.01) << "set-up " << setup;
    ASSERT_NEAR(window[1], expected[1], 0.01) << "set-up " << setup;

    double expectedObject[3];
    ASSERT_EQ(
        gluUnProject(window[0], window[1], window[2], modelViewWide.data(), projectionWide.data(),
                     viewport, &expectedObject[0], &expectedObject[1], &expectedObject[2]),
        GL_TRUE);
    float unprojected[3];
    ASSERT_TRUE(
        unprojectFromScreen(window, modelView.data(), projection.data(), viewport, unprojected));
    for (int i = 0; i < 3; ++i) {
      // The tolerance grows with distance because depth resolution falls off with it; for example,
      // a point 3000 away may differ by 3 units.
      ASSERT_NEAR(unprojected[i], expectedObject[i], 1e-3 * distance)
          << "set-up " << setup << " axis " << i;
    }
    ++checked;
  }
  // At least half of the set-ups must survive the distance filter, so the test cannot pass by
  // skipping nearly everything.
  EXPECT_GT(checked, 500);
}

TEST(Projection, DegenerateInputsAnswerFalse) {
  const Matrix identity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  const Matrix zero{};
  const Matrix projection = perspective(60.0, 1.0);
  const int viewport[4] = {0, 0, 800, 600};
  float out[3];

  // Clip-space w is 0 for a point in the eye's plane.
  const float inEyePlane[3] = {1.0f, 1.0f, 0.0f};
  // The identity model-view keeps z = 0, and this projection's w is -z, so there is nothing to
  // divide by.
  EXPECT_FALSE(projectToScreen(inEyePlane, identity.data(), projection.data(), viewport, out));

  const float window[3] = {400.0f, 300.0f, 0.5f};
  // A zero model-view makes the combined matrix zero, which has no inverse.
  EXPECT_FALSE(unprojectFromScreen(window, zero.data(), projection.data(), viewport, out));
  // A zero height and a zero width are each refused.
  for (const auto& empty : {std::array{0, 0, 0, 600}, std::array{0, 0, 800, 0}}) {
    EXPECT_FALSE(
        unprojectFromScreen(window, identity.data(), projection.data(), empty.data(), out));
  }
  // The inverse of this projection has the last row (0, 0, 1, 1): w = 2 wz = 0.
  Matrix wZero = identity;
  wZero[11] = -1.0f;
  const float nearWindow[3] = {400.0f, 300.0f, 0.0f};
  // Window (400, 300) is the centre of the 800 by 600 viewport, giving normalised (0, 0), and
  // depth 0 gives -1. The row (0, 0, 1, 1) then yields w = -1 + 1 = 0.
  EXPECT_FALSE(unprojectFromScreen(nearWindow, identity.data(), wZero.data(), viewport, out));
}

TEST(ProjectedSegmentExtent, BoundsByTheViewportGrownByTheMargin) {
  const Matrix identity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  // Identity matrices make the window position origin + (ndc + 1) / 2 * size, so x in [-1, 1] maps
  // onto [100, 300] and y in [-1, 1] maps onto [50, 150].
  const int viewport[4] = {100, 50, 200, 100};
  // With identity matrices, x in [-1, 1] maps onto [100, 300] and y onto [50, 150].
  const float a[3] = {-1.0f, -1.0f, 0.0f};  // (100, 50)
  const float b[3] = {0.5f, 0.5f, 0.0f};    // (250, 125)
  float dx = -1;
  float dy = -1;
  // The right and bottom bounds are width and height plus the margin (210, 110),
  // not the viewport's far edges.
  EXPECT_FALSE(
      projectedSegmentExtent(identity.data(), identity.data(), viewport, a, b, 10.0f, dx, dy));
  EXPECT_TRUE(
      projectedSegmentExtent(identity.data(), identity.data(), viewport, a, b, 50.0f, dx, dy));
  // The extents are the distances between the two screen points: 250 - 100 = 150 and 125 - 50 =
  // 75.
  EXPECT_FLOAT_EQ(dx, 150.0f);
  EXPECT_FLOAT_EQ(dy, 75.0f);

  const float left[3] = {-1.2f, 0.0f, 0.0f};  // x = 80, left of the origin
  // The point at x = 80 lies 20 left of the viewport's left edge at 100, so a margin of 10 refuses
  // the segment and a margin of 20 accepts it.
  EXPECT_FALSE(
      projectedSegmentExtent(identity.data(), identity.data(), viewport, left, a, 10.0f, dx, dy));
  EXPECT_TRUE(
      projectedSegmentExtent(identity.data(), identity.data(), viewport, left, a, 20.0f, dx, dy));
}
