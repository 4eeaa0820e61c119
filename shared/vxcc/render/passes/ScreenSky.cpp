/*
 * Draws the sky as a screen-space textured quad above the horizon that scrolls sideways with the
 * view angle. textureStart turns the angle into a horizontal texture offset, quad builds the
 * corners in pixels about the screen centre with matching texture coordinates, and draw sets a
 * pixel orthographic projection, draws the quad and restores both matrices.
 */
#include "shared/vxcc/render/passes/ScreenSky.h"

#include <cmath>

#include "shared/vxcc/style/gl/ShaderLibrary.h"
#include "shared/vxcc/style/gl/ShaderProgram.h"
#include "shared/vxcc/style/gl/TexturedQuad.h"

namespace {

// Width in pixels over which the sky image repeats once.
constexpr int kRepeatWidth = 512;
// The quad reaches this far above the top edge, so no seam shows there.
constexpr float kAboveTop = 10.0f;

}  // namespace

std::optional<float> ScreenSky::textureStart(float angle) {
  if (!std::isfinite(angle)) {
    return std::nullopt;
  }
  const double turns = static_cast<double>(angle) / 360.0;
  // The fraction of a turn, moved into [0, 1): -90 degrees gives -0.25, then 0.75; 450 degrees
  // gives 0.25.
  double start = turns - std::trunc(turns);
  if (start < 0.0) {
    start += 1.0;
  }
  return static_cast<float>(start);
}

std::optional<ScreenSky::Quad> ScreenSky::quad(int height, int width, float angle, float horizon,
                                               bool terrain) {
  const std::optional<float> start = textureStart(angle);
  if (!start) {
    return std::nullopt;
  }
  // Integer halving: an odd width of 1081 spans -540 to 540.
  const float left = static_cast<float>(-(width / 2));
  const float right = static_cast<float>(width / 2);
  const float top = static_cast<float>(-(height / 2)) - kAboveTop;
  // y grows downward here, so a negative bottom lies above the centre: height 800 with horizon 0.5
  // gives -200. In a terrain frame the quad reaches down to the centre.
  const float bottom = terrain ? 0.0f : -0.5f * static_cast<float>(height) * horizon;
  const float u0 = *start;
  // Counted in whole repeats of 512 pixels: width 1080 gives 2, so u runs from u0 down to u0 - 2.
  const float u1 = u0 - static_cast<float>(width / kRepeatWidth);
  Quad quad;
  quad.corners = {left, bottom, left, top, right, top, right, bottom};
  // v is 1 at the bottom edge and 0 at the top.
  quad.coordinates = {u0, 1.0f, u0, 0.0f, u1, 0.0f, u1, 1.0f};
  return quad;
}

void ScreenSky::draw(unsigned texture, int height, int width, float angle, float horizon,
                     bool terrain) {
  if (texture == 0) {
    return;
  }
  const std::optional<Quad> sky = quad(height, width, angle, horizon, terrain);
  if (!sky) {
    return;
  }
  ShaderLibrary& library = ShaderLibrary::instance();
  MatrixStack& matrices = library.matrices();
  matrices.matrixMode(kMatrixProjection);
  matrices.push();
  matrices.loadIdentity();
  const float halfWidth = static_cast<float>(width / 2);
  const float halfHeight = static_cast<float>(height / 2);
  // Bottom and top are given as halfHeight and -halfHeight, so y grows downward, as the quad's
  // corners expect.
  matrices.ortho(-halfWidth, halfWidth, halfHeight, -halfHeight, -1.0f, 1.0f);
  matrices.matrixMode(kMatrixModelView);
  matrices.push();
  matrices.loadIdentity();
  library.useProgram(FixedPipeline);
  drawTexturedQuad(texture, sky->corners, sky->coordinates);
  matrices.pop();
  matrices.matrixMode(kMatrixProjection);
  matrices.pop();
  // Leaves model-view as the current matrix mode.
  matrices.matrixMode(kMatrixModelView);
}
