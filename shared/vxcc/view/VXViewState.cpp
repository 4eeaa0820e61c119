/*
 * Builds a view's camera matrices on the CPU and uses them to map between screen points and
 * Mercator coordinates, both in 2D and in a tilted 3D view. cameraMatrices repeats the transform
 * that loadModelView puts on the GL stack and adds the scale. Both conversions add or remove the
 * view centre in double precision around these matrices. Screen positions are in points: they are
 * multiplied by density into pixels before unprojecting and divided back after projecting.
 */
#include "shared/vxcc/view/VXViewState.h"

#include <cmath>

#include "shared/vxcc/base/projection/Projection.h"
#include "shared/vxcc/style/gl/ShaderLibrary.h"

namespace {

using Matrix = std::array<float, 16>;  // column-major, as GL keeps it

constexpr float kDegreesToRadians = static_cast<float>(M_PI) / 180.0f;
// Viewport heights in this range use one near and far plane scale, as the frame does.
constexpr int kUniformHeightMin = 920;
constexpr int kUniformHeightMax = 1136;

Matrix identity() {
  return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
}

// Column-major product a * b. Element (row, column) sits at column * 4 + row, so a point is
// transformed by b first and then by a.
Matrix multiply(const Matrix& a, const Matrix& b) {
  Matrix out{};
  for (int column = 0; column < 4; ++column) {
    for (int row = 0; row < 4; ++row) {
      float sum = 0.0f;
      for (int k = 0; k < 4; ++k) {
        sum += a[k * 4 + row] * b[column * 4 + k];
      }
      out[column * 4 + row] = sum;
    }
  }
  return out;
}

Matrix rotationX(float radians) {
  Matrix m = identity();
  const float c = std::cos(radians);
  const float s = std::sin(radians);
  m[5] = c;
  m[6] = s;
  m[9] = -s;
  m[10] = c;
  return m;
}

Matrix rotationZ(float radians) {
  Matrix m = identity();
  const float c = std::cos(radians);
  const float s = std::sin(radians);
  m[0] = c;
  m[1] = s;
  m[4] = -s;
  m[5] = c;
  return m;
}

Matrix translation(float x, float y, float z) {
  Matrix m = identity();
  m[12] = x;
  m[13] = y;
  m[14] = z;
  return m;
}

Matrix scaling(float x, float y) {
  Matrix m = identity();
  m[0] = x;
  m[5] = y;
  return m;
}

// The perspective matrix that glFrustum builds for the given near-plane window and depth range.
Matrix frustum(float left, float right, float bottom, float top, float zNear, float zFar) {
  Matrix m{};
  m[0] = 2 * zNear / (right - left);
  m[5] = 2 * zNear / (top - bottom);
  m[8] = (right + left) / (right - left);
  m[9] = (top + bottom) / (top - bottom);
  m[10] = -(zFar + zNear) / (zFar - zNear);
  m[11] = -1;
  m[14] = -2 * zFar * zNear / (zFar - zNear);
  return m;
}

// The matrix that glOrtho builds for the given box.
Matrix orthographic(float left, float right, float bottom, float top, float zNear, float zFar) {
  Matrix m = identity();
  m[0] = 2 / (right - left);
  m[5] = 2 / (top - bottom);
  m[10] = -2 / (zFar - zNear);
  m[12] = -(right + left) / (right - left);
  m[13] = -(top + bottom) / (top - bottom);
  m[14] = -(zFar + zNear) / (zFar - zNear);
  return m;
}

// The model-view and projection of a view, built directly rather than on the GL stacks.
// The model-view leaves out the move to the view centre: callers work with points relative
// to the centre and add or take it off in double precision. Mercator coordinates reach 2^25,
// where single precision keeps only every second unit, a point or more on the screen at
// street zooms.
void cameraMatrices(const VXViewState& view, bool is3D, Matrix& modelViewOut,
                    Matrix& projectionOut) {
  const CameraParameters& p = view.currentCamera();
  const float angle = view.angle;
  const float scale = view.scale;
  const float density = view.density;
  const int viewportHeight = view.viewportHeight;
  const int viewportWidth = view.viewportWidth;
  Matrix modelView = identity();
  // Applied to a point from right to left: scale first, then rotation by -angle, then the move
  // back by the camera distance, then the tilt. The distance grows with the viewport height: a
  // height twice referenceHeight puts the camera at twice p.distance.
  if (is3D) {
    modelView = multiply(modelView, rotationX(p.tilt * kDegreesToRadians));
    modelView = multiply(
        modelView,
        translation(0, 0, -(static_cast<float>(viewportHeight) / p.referenceHeight * p.distance)));
  }
  modelView = multiply(modelView, rotationZ(-angle * kDegreesToRadians));
  modelView = multiply(modelView, scaling(scale * density, scale * density));

  const int w = viewportWidth;
  const int h = viewportHeight;
  Matrix projection;
  if (is3D) {
    // The same height rule as updateFrustum, but with farPlane whatever the terrain.
    const int uniformHeight = h >= kUniformHeightMin && h <= kUniformHeightMax ? 920 : h;
    const float k = static_cast<float>(uniformHeight) / 480.0f;
    projection = frustum(-0.5f * w * p.frustumScale, 0.5f * w * p.frustumScale,
                         h * p.center * p.frustumScale, h * (p.center - 1) * p.frustumScale,
                         k * p.nearPlane, k * p.farPlane);
  } else {
    // Bottom h/2 and top -h/2 make y run down the screen. The halves use integer division, so
    // width 1081 spans -540 to 540.
    projection = orthographic(static_cast<float>(-(w / 2)), static_cast<float>(w / 2),
                              static_cast<float>(h / 2), static_cast<float>(-(h / 2)), -1, 1);
  }
  modelViewOut = modelView;
  projectionOut = projection;
}

}  // namespace

// Returns 0 when unprojecting fails or, in 3D, when the ray through the point has no length or
// runs parallel to the ground.
int VXViewState::screenToMercator(double screenX, double screenY, int is3D, double& mercatorX,
                                  double& mercatorY) const {
  // Points to pixels: screen position 100 at density 2 is pixel 200.
  const double px = screenX * density;
  const double py = screenY * density;

  Matrix modelView;
  Matrix projection;
  cameraMatrices(*this, is3D != 0, modelView, projection);
  const int viewport[4] = {viewportX, viewportY, viewportWidth, viewportHeight};

  // Screen rows run down, GL window rows up: both projections draw with y down, so
  // the row is flipped before unprojecting, in 2D as in 3D.
  const float windowY = static_cast<float>(viewportHeight - py);
  if (is3D == 0) {
    const float window[3] = {static_cast<float>(px), windowY, 0.0f};
    float ground[3];
    // In 2D the point at depth 0 is already on the ground plane.
    if (!unprojectFromScreen(window, modelView.data(), projection.data(), viewport, ground)) {
      return 0;
    }
    mercatorX = centerX + ground[0];
    mercatorY = centerY + ground[1];
    return 1;
  }

  // Depths 0 and 1 give the points on the near and far planes, and the line through them is the
  // view ray.
  const float nearWindow[3] = {static_cast<float>(px), windowY, 0.0f};
  const float farWindow[3] = {static_cast<float>(px), windowY, 1.0f};
  float nearPoint[3];
  float farPoint[3];
  if (!unprojectFromScreen(nearWindow, modelView.data(), projection.data(), viewport, nearPoint) ||
      !unprojectFromScreen(farWindow, modelView.data(), projection.data(), viewport, farPoint)) {
    return 0;
  }
  float ray[3] = {farPoint[0] - nearPoint[0], farPoint[1] - nearPoint[1],
                  farPoint[2] - nearPoint[2]};
  const float length = std::sqrt(ray[0] * ray[0] + ray[1] * ray[1] + ray[2] * ray[2]);
  if (!(length > 0.0f) || ray[2] == 0.0f) {
    return 0;
  }
  for (float& component : ray) {
    component /= length;
  }
  // Where the ray meets the ground plane z = 0: near z 10 and a ray z of -0.5 give t = 20.
  const float t = -nearPoint[2] / ray[2];
  mercatorX = centerX + (nearPoint[0] + t * ray[0]);
  mercatorY = centerY + (nearPoint[1] + t * ray[1]);
  return 1;
}

// Puts the same rotations and move as cameraMatrices on the shared model-view stack, replacing its
// top, but without the scale; projectPoint multiplies the scale in itself. The model-view stays
// the current matrix mode afterwards.
void VXViewState::loadModelView(const CameraParameters& camera, float angle, float height,
                                bool is3D) {
  MatrixStack& matrices = ShaderLibrary::instance().matrices();
  matrices.matrixMode(kMatrixModelView);
  matrices.loadIdentity();
  if (is3D) {
    matrices.rotate(camera.tilt, 1.0f, 0.0f, 0.0f);
    matrices.translate(0.0f, 0.0f, -(height / camera.referenceHeight * camera.distance));
  }
  matrices.rotateZ(-angle);
}

void VXViewState::loadModelView(bool is3D) const {
  loadModelView(currentCamera(), angle, static_cast<float>(viewportHeight), is3D);
}

// The reverse of screenToMercator's 2D path: the window row is flipped back and both coordinates
// are divided by density, so the result is in points. Returns 0 when projection fails or any
// window coordinate is NaN, and the outputs are then left as they were.
int VXViewState::mercatorToWindow(bool is3D, double x, double y, double& screenX,
                                  double& screenY) const {
  Matrix modelView;
  Matrix projection;
  cameraMatrices(*this, is3D, modelView, projection);
  const float object[3] = {static_cast<float>(x - centerX), static_cast<float>(y - centerY),
                           -elevationOffset};
  const int viewport[4] = {viewportX, viewportY, viewportWidth, viewportHeight};
  float window[3];
  if (!projectToScreen(object, modelView.data(), projection.data(), viewport, window) ||
      std::isnan(window[0]) || std::isnan(window[1]) || std::isnan(window[2])) {
    return 0;
  }
  screenX = window[0] / density;
  screenY = (static_cast<float>(viewportHeight) - window[1]) / density;
  return 1;
}
