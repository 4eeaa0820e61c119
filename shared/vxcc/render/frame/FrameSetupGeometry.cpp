/*
 * Derives from a view state, without GL, the ground the screen covers, the step between labels and
 * the strength of terrain shading. viewDiagonals is the shared first step. viewQuadrilateral and
 * computeViewCorners both scale its two corner directions by a far and a near length. In the
 * tilted case the far side reaches much further, and the quadrilateral also spreads each pair of
 * points apart. No state is kept between calls.
 */
#include "shared/vxcc/render/frame/FrameSetupGeometry.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

constexpr float kDegreesToRadians = 0.017453292f;
constexpr float kFarFactor3D = 2.7f;
constexpr float kNearFactor3D = 0.17f;
constexpr float kFarSpread = 1.2f;
constexpr float kNearSpread = 2.0f;
// The strength at full fade, 6.4.
constexpr float kShadingBase = 0.8f * 8.0f;
constexpr float kShadingThreshold = 0.1f;

// Each point moved away from the pair's midpoint by `factor`.
void spreadPair(vec2<float>& first, vec2<float>& second, float factor) {
  // With factor 2, the points (0,0) and (2,0) share the midpoint (1,0) and become (-1,0) and
  // (3,0). A factor of 1 leaves them unchanged.
  const float midX = (first.x + second.x) * 0.5f;
  const float midY = (first.y + second.y) * 0.5f;
  first = {midX + (first.x - midX) * factor, midY + (first.y - midY) * factor};
  second = {midX + (second.x - midX) * factor, midY + (second.y - midY) * factor};
}

}  // namespace

ViewDiagonals viewDiagonals(const VXViewState& view) {
  // Screen size in Mercator units is pixels divided by scale and density. For example, 2048 px at
  // scale 0.25 and density 2 gives 4096 units.
  const float w = static_cast<float>(view.viewportWidth) / view.scale / view.density;
  const float h = static_cast<float>(view.viewportHeight) / view.scale / view.density;
  // For w, h > 0, a is the angle of (-w, h) and lies between π/2 and π, while π - a is the angle
  // of (w, h). Both are then turned back by the bearing. A square screen at bearing 0 gives e =
  // π/4 and g = 3π/4.
  const float a = std::atan2(h, -w);
  const float alpha = VXViewState::wrapAngle(view.angle) * kDegreesToRadians;
  return ViewDiagonals{std::sqrt(w * w + h * h), (static_cast<float>(M_PI) - a) - alpha, a - alpha};
}

ViewQuadrilateral viewQuadrilateral(const VXViewState& view, bool view3D) {
  const ViewDiagonals d = viewDiagonals(view);
  float r = d.r;
  // When flat, far and near are both half a diagonal, so the four points are the screen's own
  // corners turned by the bearing.
  float far = 0.5f;
  float near = 0.5f;
  if (view3D) {
    // Screens of density 1 see less of the horizon.
    if (view.density == 1.0f) {
      r *= 0.8f;
    }
    far = kFarFactor3D;
    near = kNearFactor3D;
  }
  const auto cx = static_cast<float>(view.centerX);
  const auto cy = static_cast<float>(view.centerY);
  const vec2<float> u1{std::cos(d.e), std::sin(d.e)};
  const vec2<float> u2{std::cos(d.g), std::sin(d.g)};
  // Far points lie against the directions and near points along them. Tilted with r = 100, the far
  // pair is 270 units from the centre and the near pair 17 units, before spreading.
  ViewQuadrilateral quad{vec2<float>{cx - far * r * u1.x, cy - far * r * u1.y},
                         vec2<float>{cx - far * r * u2.x, cy - far * r * u2.y},
                         vec2<float>{cx + near * r * u1.x, cy + near * r * u1.y},
                         vec2<float>{cx + near * r * u2.x, cy + near * r * u2.y}};
  if (view3D) {
    // The far edge is widened by a fifth about its midpoint and the near edge is doubled in
    // length.
    spreadPair(quad[0], quad[1], kFarSpread);
    spreadPair(quad[2], quad[3], kNearSpread);
  }
  return quad;
}

std::array<vec2<double>, 4> computeViewCorners(const VXViewState& view, bool view3D) {
  const ViewDiagonals d = viewDiagonals(view);
  // Unlike viewQuadrilateral, there is no density-1 shortening and no spreading, and the points
  // are relative to the centre. Tilted, the near pair sits a quarter diagonal away rather than
  // 0.17 of one.
  const float halfDiagonal = d.r * 0.5f;
  const float far = view3D ? kFarFactor3D * halfDiagonal : halfDiagonal;
  const float near = view3D ? 0.5f * halfDiagonal : halfDiagonal;
  const auto corner = [](float length, float angle) {
    return vec2<double>{length * std::cos(angle), length * std::sin(angle)};
  };
  return {corner(-far, d.e), corner(-far, d.g), corner(near, d.e), corner(near, d.g)};
}

vec2<float> labelStepVector(const MercatorBox& firstArea, float angle) {
  // The height counts both edges (maxY + 1 - minY) and is computed in 64 bits. Integer division
  // then truncates, so a height of 199 gives s = 9.
  const int64_t height = static_cast<int64_t>(firstArea.maxY) + 1 - firstArea.minY;
  const auto s = static_cast<float>(height / 20);
  const float radians = angle * kDegreesToRadians;
  // This is (0, s) turned by the angle; at 90° it gives (-s, 0).
  return {-std::sin(radians) * s, std::cos(radians) * s};
}

TerrainShading terrainShading(float zoom, bool terrainRendererExists, bool view3D) {
  // Above zoom 16 the fade would turn negative, and terrain meshes divide by 1 + strength.
  const float fade = zoom > 13.0f ? std::clamp(1.0f - (zoom - 13.0f) / 3.0f, 0.0f, 1.0f) : 1.0f;
  TerrainShading shading;
  // At zoom 14.5 the fade is 0.5 and the strength 3.2. At zoom 16 and above both are 0.
  shading.strength = kShadingBase * fade;
  // The 0.1 threshold hides the shading once the fade drops below 0.1 / 6.4, a little before zoom
  // 16.
  shading.visible = terrainRendererExists && !view3D && shading.strength > kShadingThreshold;
  return shading;
}
