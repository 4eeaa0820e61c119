/*
 * Places camera-facing icon quads on the terrain in eye coordinates. TerrainBillboardFrame::make
 * must run first. It stores the frame's matrices and viewport and measures how many eye units one
 * window pixel spans at the view centre, lifted by the view's clearance. makeTerrainBillboard then
 * reads the terrain height under a Mercator point, drops points outside the frustum, and moves the
 * foot point into eye space. It records the point's window depth and spreads the quad's corners
 * around it using the frame's per-pixel scale. That scale is measured at a single depth, so
 * perspective draws nearer icons larger.
 */
#include "shared/vxcc/render/terrain/TerrainBillboard.h"

#include <cmath>

#include "shared/vxcc/base/numbers/SaturatingTruncate.h"
#include "shared/vxcc/base/projection/Projection.h"
#include "shared/vxcc/items/labels/TerrainHeightSource.h"
#include "shared/vxcc/style/gl/Frustum.h"
#include "shared/vxcc/view/VXViewState.h"

namespace {

// Column-major matrix times (x, y, z, 1).
std::array<float, 4> transform(const Matrix4& m, float x, float y, float z) {
  std::array<float, 4> out{};
  for (int row = 0; row < 4; ++row) {
    // Element (row, column) is at m[column * 4 + row], so m[12..15] is the translation column and
    // out[3] is w.
    out[static_cast<std::size_t>(row)] = m[row] * x + m[4 + row] * y + m[8 + row] * z + m[12 + row];
  }
  return out;
}

// Checked before each perspective divide, so a degenerate matrix that yields NaN or infinity is
// rejected rather than propagated.
bool finite(const std::array<float, 4>& v) {
  return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]) && std::isfinite(v[3]);
}

}  // namespace

bool TerrainBillboardFrame::make(const VXViewState& view, const Matrix4& modelView,
                                 const Matrix4& projection, TerrainBillboardFrame& out) {
  // These are written before any check, so `out` carries the matrices and viewport even when false
  // is returned.
  out.modelView = modelView;
  out.projection = projection;
  out.viewport[0] = view.viewportX;
  out.viewport[1] = view.viewportY;
  out.viewport[2] = view.viewportWidth;
  out.viewport[3] = view.viewportHeight;
  if (view.viewportWidth <= 0 || view.viewportHeight <= 0 || !std::isfinite(view.elevationOffset)) {
    return false;
  }
  // The camera looks at the view centre at the height of its clearance: icons there keep the
  // size they have on the flat map.
  const std::array<float, 4> focus = transform(modelView, 0.0f, 0.0f, view.elevationOffset);
  // A zero w would make the perspective divide below infinite.
  if (!finite(focus) || focus[3] == 0.0f) {
    return false;
  }
  // The points are already in eye space, so an identity model-view leaves only the projection for
  // projectToScreen to apply.
  const Matrix4 identity = Matrix4::identity();
  const float eye[3] = {focus[0] / focus[3], focus[1] / focus[3], focus[2] / focus[3]};
  const float across[3] = {eye[0] + 1.0f, eye[1], eye[2]};
  const float up[3] = {eye[0], eye[1] + 1.0f, eye[2]};
  float w0[3];
  float wx[3];
  float wy[3];
  if (!projectToScreen(eye, identity.data(), projection.data(), out.viewport, w0) ||
      !projectToScreen(across, identity.data(), projection.data(), out.viewport, wx) ||
      !projectToScreen(up, identity.data(), projection.data(), out.viewport, wy)) {
    return false;
  }
  // This is the number of window pixels that one eye unit spans. For example, wx[0] - w0[0] = 200
  // gives eyePerPixelX = 0.005.
  const float pixelsX = wx[0] - w0[0];
  const float pixelsY = wy[1] - w0[1];
  // A near-zero span would make the reciprocal blow up.
  if (!std::isfinite(pixelsX) || !std::isfinite(pixelsY) || std::fabs(pixelsX) < 1e-6f ||
      std::fabs(pixelsY) < 1e-6f) {
    return false;
  }
  out.eyePerPixelX = 1.0f / pixelsX;
  out.eyePerPixelY = 1.0f / pixelsY;
  return true;
}

bool makeTerrainBillboard(const TerrainBillboardFrame& frame, const VXViewState& view,
                          const TerrainHeightSource* heights, double x, double y, vec2<float> size,
                          vec2<float> anchor, TerrainBillboard& out) {
  // Reset first, so every early return leaves a defined height.
  out.height = 0.0f;
  if (!std::isfinite(x) || !std::isfinite(y)) {
    return false;
  }
  if (heights != nullptr) {
    out.height = heights->heightAt(saturatingTruncate(x), saturatingTruncate(y));
  }
  // Subtracting the view centre in double before narrowing to float keeps precision. The frame
  // measures its focus at the origin of these coordinates.
  const auto relativeX = static_cast<float>(x - view.centerX);
  const auto relativeY = static_cast<float>(y - view.centerY);
  Frustum frustum;
  frustum.modelView = frame.modelView;
  frustum.projection = frame.projection;
  frustum.extractPlanes();
  // A return of 0 means the foot point is outside all the planes' bounds.
  if (frustum.containsPoint(relativeX, relativeY, out.height) == 0) {
    return false;
  }
  const std::array<float, 4> foot = transform(frame.modelView, relativeX, relativeY, out.height);
  if (!finite(foot) || foot[3] == 0.0f) {
    return false;
  }
  const float eye[3] = {foot[0] / foot[3], foot[1] / foot[3], foot[2] / foot[3]};
  const Matrix4 identity = Matrix4::identity();
  float window[3];
  if (!projectToScreen(eye, identity.data(), frame.projection.data(), frame.viewport, window)) {
    return false;
  }
  out.depth = window[2];
  // Image rows grow downwards, window rows upwards.
  const float left = -anchor.x * frame.eyePerPixelX;
  const float right = (size.x - anchor.x) * frame.eyePerPixelX;
  const float top = anchor.y * frame.eyePerPixelY;
  const float bottom = (anchor.y - size.y) * frame.eyePerPixelY;
  // All four corners share the foot's eye z, so the quad lies parallel to the image plane.
  const float corners[12] = {eye[0] + left, eye[1] + top,  eye[2],          eye[0] + right,
                             eye[1] + top,  eye[2],        eye[0] + right,  eye[1] + bottom,
                             eye[2],        eye[0] + left, eye[1] + bottom, eye[2]};
  for (std::size_t i = 0; i < out.corners.size(); ++i) {
    out.corners[i] = corners[i];
  }
  return true;
}
