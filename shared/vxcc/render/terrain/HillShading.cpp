#include "shared/vxcc/render/terrain/HillShading.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "shared/vxcc/base/numbers/SaturatingTruncate.h"
#include "shared/vxcc/render/terrain/TerrainRenderer.h"
#include "shared/vxcc/style/gl/MatrixStack.h"
#include "shared/vxcc/style/gl/ShaderLibrary.h"
#include "shared/vxcc/view/VXViewState.h"

namespace {

// The middle of the mesh sizes 64, 128 and 256 the shading was tuned with.
constexpr double kBaseCells = 128.0;
constexpr float kDegreesToRadians = 0.0174532924f;

}  // namespace

int HillShading::meshCells(float zoom) {
  const double z = zoom;
  double cells = 0.0;
  if (z > 13.0) {
    cells = 0.65 * kBaseCells + (24.0 - 0.65 * kBaseCells) * (z - 13.0) * 0.5;
  } else {
    cells = kBaseCells * (1.0 - 0.75 * (1.0 - (z - 8.0) / 5.0));
  }
  // Far out and close in the formula falls to nothing or below while the shading still
  // shows; a mesh of one cell still covers the screen.
  return std::max(1, saturatingTruncate(cells));
}

std::array<vec2<double>, 4> HillShading::screenCorners(const VXViewState& view) {
  // The inverse of the flat screen mapping: screen offsets from the centre in points, turned
  // back by the bearing and divided by the scale.
  const double halfWidth = static_cast<double>(view.viewportWidth) / view.density * 0.5;
  const double halfHeight = static_cast<double>(view.viewportHeight) / view.density * 0.5;
  const double a = static_cast<double>(view.angle * kDegreesToRadians);
  const double c = std::cos(a);
  const double s = std::sin(a);
  const auto ground = [&](double sx, double sy) {
    return vec2<double>{view.centerX + (sx * c - sy * s) / view.scale,
                        view.centerY + (sx * s + sy * c) / view.scale};
  };
  return {ground(-halfWidth, -halfHeight), ground(halfWidth, -halfHeight),
          ground(halfWidth, halfHeight), ground(-halfWidth, halfHeight)};
}

void HillShading::draw(const VXViewState& view, ElevationManager* elevations) {
  if (view.viewportWidth <= 0 || view.viewportHeight <= 0) {
    return;
  }
  buildMesh(view, elevations);
  drawMesh(view);
}

void HillShading::buildMesh(const VXViewState& view, ElevationManager* elevations) {
  const std::array<vec2<double>, 4> corners = screenCorners(view);
  // The mesh lies about its first corner, drawn at a whole Mercator unit: the nearest one.
  origin_ = {saturatingTruncate(std::floor(corners[0].x + 0.5)),
             saturatingTruncate(std::floor(corners[0].y + 0.5))};
  float minimum = 100000.0f;
  float maximum = -100000.0f;
  queue_.clear();
  TerrainRenderer::buildQuadMesh(elevations, queue_, corners, {}, 0, true, meshCells(view.zoom),
                                 minimum, maximum, std::nullopt, true);
}

void HillShading::drawMesh(const VXViewState& view) {
  // The heights only colour the mesh: scaled with the map they would leave the flat
  // projection's depth range of ±1 above a few metres, so the mesh is drawn at depth 0.
  MatrixStack& matrices = ShaderLibrary::instance().matrices();
  matrices.matrixMode(kMatrixProjection);
  matrices.push();
  matrices.scale(1.0f, 1.0f, 0.0f);
  matrices.matrixMode(kMatrixModelView);
  TerrainRenderer::drawTile(view, false, queue_, origin_.x, origin_.y,
                            TerrainRenderer::MeshBlend::kMultiply, 0.0f);
  matrices.matrixMode(kMatrixProjection);
  matrices.pop();
  matrices.matrixMode(kMatrixModelView);
}
