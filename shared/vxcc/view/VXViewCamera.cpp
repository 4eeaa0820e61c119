/*
 * Keeps a map view's zoom, scale, angle and centre consistent, and converts between Mercator, GPS
 * and screen positions. Zoom and scale are two forms of one value, and applyZoom sets them
 * together. Box fitting moves the centre first and then sets a scale. updateFrustum stores frustum
 * bounds in the current orientation's camera. projectPoint works on the shared GL matrix stacks
 * and pops what it pushed.
 */
#include <algorithm>
#include <cmath>

#include "shared/vxcc/base/numbers/SaturatingTruncate.h"
#include "shared/vxcc/base/projection/Mercator.h"
#include "shared/vxcc/base/projection/Projection.h"
#include "shared/vxcc/style/gl/ShaderLibrary.h"
#include "shared/vxcc/view/VXViewState.h"

namespace {

constexpr float kDegreesToRadians = 0.0174532924f;
constexpr int kUniformHeightMin = 920;
constexpr int kUniformHeightMax = 1136;
// Scale is 1 at zoom 17 and halves with each level below: zoom 15 gives 0.25.
constexpr float kUnitZoom = 17.0f;
// The scale of zoom 4 (2^-13): a box fit zooms out no further.
constexpr float kSmallestFitScale = 1.0f / 8192.0f;

}  // namespace

// Keeps four decimals: 12.34567 becomes 123456.7, is cut to 123456, and comes back as 12.3456.
float truncateZoom(float zoom) {
  // Saturating, so a NaN zoom becomes 0 and an infinite one a large finite level.
  return static_cast<float>(saturatingTruncate(static_cast<double>(zoom) * 10000.0)) / 10000.0f;
}

// Clamps after truncating. If minZoom is above maxZoom, maxZoom wins because it is tested last.
void VXViewState::applyZoom(float newZoom) {
  float z = truncateZoom(newZoom);
  if (z < minZoom) {
    z = minZoom;
  }
  if (z > maxZoom) {
    z = maxZoom;
  }
  zoom = z;
  scale = std::exp2(z - kUnitZoom);
}

// Worked: scale 0.25 gives log2 -2 and so zoom 15, which then goes through the same clamp.
void VXViewState::setScale(float newScale) {
  applyZoom(std::log2(newScale) + kUnitZoom);
}

// Returns a scale, not a zoom level. The room between the insets, in points, is divided by the
// box's inclusive extent times the fit factor, and the smaller of the two axes wins so the whole
// box shows. Worked: height 1000, insets 100 and 100 and density 2 give 400 points; a box 4000
// units tall with fitY 1 gives 0.1.
float VXViewState::zoomForBoundingBox(const MercatorBox& box, float fitX, float fitY, int top,
                                      int bottom, int left, int right) const {
  // Sums of insets and box sides in 64 bits: any ints a host passes add up without overflow.
  const float fitHeight = static_cast<float>(int64_t{viewportHeight} - top - bottom) / density /
                          (fitY * static_cast<float>(int64_t{box.maxY} - box.minY + 1));
  const float fitWidth = static_cast<float>(int64_t{viewportWidth} - left - right) / density /
                         (fitX * static_cast<float>(int64_t{box.maxX} - box.minX + 1));
  const float fitted = std::min(fitHeight, fitWidth);
  // A fit that is no number (insets or factors of 0 against each other) takes the floor too.
  return fitted > kSmallestFitScale ? fitted : kSmallestFitScale;
}

// Nothing happens for an inverted box or with fitToRouteEnabled 0. The inset shift uses the scale
// in force before setScale. The midpoint uses integer division, so 1 and 4 centre on 2.
void VXViewState::fitBoundingBox(float fitX, float fitY, int top, int bottom, int left, int right) {
  if (routeBox.maxX < routeBox.minX || routeBox.maxY < routeBox.minY || fitToRouteEnabled == 0) {
    return;
  }
  const auto halfX = static_cast<float>((int64_t{routeBox.minX} + routeBox.maxX) / 2);
  const auto halfY = static_cast<float>((int64_t{routeBox.minY} + routeBox.maxY) / 2);
  centerX = halfX + static_cast<float>(int64_t{right} - left) / scale / density;
  centerY = halfY + static_cast<float>(int64_t{bottom} - top) / scale / density;
  setScale(zoomForBoundingBox(routeBox, fitX, fitY, top, bottom, left, right));
}

// Maps any finite angle into [0, 360): 725 gives 5 and -30 gives 330. A float result that rounds
// to 360 becomes 0, as do NaN and infinity.
float VXViewState::wrapAngle(float degrees) {
  if (!std::isfinite(degrees)) {
    return 0.0f;
  }
  float turns = degrees / 360.0f;
  // Beyond the int range every float is a whole number of turns.
  turns = std::fabs(turns) < 2e9f ? turns - static_cast<float>(static_cast<int>(turns)) : 0.0f;
  float a = turns * 360.0f;
  if (a < 0.0f) {
    a += 360.0f;
  }
  return a >= 360.0f ? 0.0f : a;
}

void VXViewState::setAngle(float degrees) {
  angle = wrapAngle(degrees);
  angleSin = std::sin(angle * kDegreesToRadians);
  angleCos = std::cos(angle * kDegreesToRadians);
}

// Rotates the offset from the centre by the view angle, scales it, and moves it to the viewport's
// middle, in points. The centre itself lands at half the viewport width and height over density.
void VXViewState::mercatorToScreen(double x, double y, double& screenX, double& screenY) const {
  const auto dx = static_cast<float>(x - centerX);
  const auto dy = static_cast<float>(y - centerY);
  const float a = angle * kDegreesToRadians;
  const float c = std::cos(a);
  const float s = std::sin(a);
  screenX = static_cast<float>(viewportWidth) / density * 0.5f + scale * (dx * c + dy * s);
  screenY = scale * (dy * c - dx * s) + static_cast<float>(viewportHeight) / density * 0.5f;
}

void VXViewState::gpsToScreen(double longitude, double latitude, double& screenX,
                              double& screenY) const {
  const vec2<double> mercator = gpsToMercator(longitude, latitude);
  mercatorToScreen(mercator.x, mercator.y, screenX, screenY);
}

// On 0 the outputs are left as they were.
int VXViewState::screenToGPS(double screenX, double screenY, int is3D, double& longitude,
                             double& latitude) const {
  double x = 0.0;
  double y = 0.0;
  if (screenToMercator(screenX, screenY, is3D, x, y) == 0) {
    return 0;
  }
  const vec2<double> position = mercatorToGPS(x, y);
  longitude = position.x;
  latitude = position.y;
  return 1;
}

// Fills the camera of the current orientation: index 1 for orientation 1, otherwise 0. Worked: any
// height from 920 to 1136 uses k = 920 / 480, while height 800 uses 800 / 480. terrain chooses
// which far plane is scaled into frustumFar.
void VXViewState::updateFrustum(bool terrain) {
  CameraParameters& p = camera[orientation == 1 ? 1 : 0];
  const int w = viewportWidth;
  const int h = viewportHeight;
  const int uniformHeight =
      h >= kUniformHeightMin && h <= kUniformHeightMax ? kUniformHeightMin : h;
  const float k = static_cast<float>(uniformHeight) / 480.0f;
  p.frustumLeft = -0.5f * static_cast<float>(w) * p.frustumScale;
  p.frustumRight = 0.5f * static_cast<float>(w) * p.frustumScale;
  p.frustumBottom = static_cast<float>(h) * p.center * p.frustumScale;
  p.frustumTop = static_cast<float>(h) * (p.center - 1.0f) * p.frustumScale;
  p.frustumNear = k * p.nearPlane;
  p.frustumFar = k * (terrain ? p.farPlaneWithTerrain : p.farPlane);
  p.terrainFrustumFar = k * p.terrainFarPlane;
}

// Builds the model-view on the shared stack, reads it and the projection, then pops so the earlier
// top returns. The point is taken relative to the centre and lowered by elevationOffset. The
// result is 1 when its window position lies within the viewport bounds widened by tolerance.
int VXViewState::projectPoint(bool is3D, double x, double y, float z, float window[3],
                              float tolerance) const {
  MatrixStack& matrices = ShaderLibrary::instance().matrices();
  matrices.matrixMode(kMatrixModelView);
  matrices.push();
  loadModelView(is3D);
  matrices.scale(density * scale, density * scale, 1.0f);
  const Matrix4 modelView = matrices.top(kMatrixModelView);
  const Matrix4 projection = matrices.top(kMatrixProjection);
  matrices.pop();
  const float object[3] = {static_cast<float>(x - centerX), static_cast<float>(y - centerY),
                           z - elevationOffset};
  const int viewport[4] = {viewportX, viewportY, viewportWidth, viewportHeight};
  if (!projectToScreen(object, modelView.data(), projection.data(), viewport, window)) {
    return 0;
  }
  return window[0] >= static_cast<float>(viewportX) - tolerance &&
                 window[0] <= static_cast<float>(viewportWidth) + tolerance &&
                 window[1] >= static_cast<float>(viewportY) - tolerance &&
                 window[1] <= static_cast<float>(viewportHeight) + tolerance
             ? 1
             : 0;
}
