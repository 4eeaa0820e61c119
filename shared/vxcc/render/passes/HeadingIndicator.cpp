/*
 * Draws the heading indicator at the current position, either as a translucent cone fanned out
 * from the position or as a textured image. draw checks the mode, computes and stores the radius
 * for the mode, zoom and density, and rejects a radius or heading that is not a usable number
 * before choosing the shape. The cone is built into the member fan list in the current model-view
 * frame, rotated by the heading; the image sets up its own matrices from the view. Both push the
 * model-view matrix and pop it when done.
 */
#include "shared/vxcc/render/passes/HeadingIndicator.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "shared/vxcc/base/numbers/SaturatingTruncate.h"
#include "shared/vxcc/render/frame/AccuracyCircle.h"
#include "shared/vxcc/style/gl/ShaderLibrary.h"
#include "shared/vxcc/style/gl/ShaderProgram.h"
#include "shared/vxcc/style/gl/TexturedQuad.h"
#include "shared/vxcc/view/VXViewState.h"

namespace {

constexpr int kMinFanPoints = 60;
constexpr int kMaxFanPoints = 120;
// The cone opens 60 degrees about the direction ahead, which is -y about the position.
constexpr double kFanStartDegrees = 240.0;
constexpr double kFanSweepDegrees = 60.0;

}  // namespace

int HeadingIndicator::fanPointCount(float radius) {
  // Bounded before multiplying so that no radius overflows the count.
  const int whole = std::clamp(saturatingTruncate(radius), 0, (kMaxFanPoints - kMinFanPoints) / 5);
  return 5 * whole + kMinFanPoints;
}

void HeadingIndicator::draw(const Frame& frame) {
  if ((frame.mode != 1 && frame.mode != 2) || frame.view == nullptr) {
    return;
  }
  radius_ = headingCircleRadius(frame.mode, frame.view->zoom, frame.view->density);
  // Written as !(radius > 0) so that a NaN radius is rejected as well.
  if (!(radius_ > 0.0f) || !std::isfinite(radius_) || !std::isfinite(frame.heading)) {
    return;
  }
  if (frame.mode == 2) {
    drawImage(frame);
  } else {
    drawCone(frame);
  }
}

void HeadingIndicator::buildFan() {
  const int rim = fanPointCount(radius_);
  fan_.clear();
  // The centre plus the rim points, two floats each.
  fan_.reserve(static_cast<std::size_t>(rim + 1) * 2);
  fan_.push_back(0.0f);
  fan_.push_back(0.0f);
  const double toRadians = std::numbers::pi / 180.0;
  for (int k = 0; k < rim; ++k) {
    // Steps of 60/rim degrees from 240, the last one step short of 300: with 60 points the rim
    // runs 240, 241, ..., 299 degrees, about the -y direction at 270.
    const double angle = (kFanStartDegrees + k * kFanSweepDegrees / rim) * toRadians;
    fan_.push_back(static_cast<float>(radius_ * std::cos(angle)));
    fan_.push_back(static_cast<float>(radius_ * std::sin(angle)));
  }
}

void HeadingIndicator::drawCone(const Frame& frame) {
  buildFan();
  ShaderLibrary& library = ShaderLibrary::instance();
  MatrixStack& matrices = library.matrices();
  matrices.matrixMode(kMatrixModelView);
  matrices.push();
  // The fan points along -y about the origin; rotating by the heading turns it toward the heading.
  matrices.rotateZ(frame.heading);
  library.useProgram(FixedPipeline);
  glEnable(GL_BLEND);
  // Colour blends by source alpha, while the destination alpha becomes the sum of source and
  // destination alpha.
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  library.setClientState(kClientPositionArray, 1);
  glVertexAttribPointer(kAttribPosition, 2, GL_FLOAT, GL_FALSE, 0, fan_.data());
  library.setClientState(kClientTexCoordArray, 0);
  library.setClientState(kClientColorArray, 0);
  const GLColor& colour = frame.coneColour;
  library.setColor(colour.r, colour.g, colour.b, colour.a);
  library.prepareDraw();
  glDrawArrays(GL_TRIANGLE_FAN, 0, static_cast<GLsizei>(fan_.size() / 2));
  matrices.pop();
}

void HeadingIndicator::drawImage(const Frame& frame) {
  const VXViewState& view = *frame.view;
  // No texture or a scale that is not positive draws nothing; this also guards the division below.
  if (frame.imageTexture == 0 || !(view.scale > 0.0f)) {
    return;
  }
  // The image's side in map units: the radius in pixels, undone by the view's scale.
  const float side = radius_ / view.scale;
  // Example: radius 40 with view scale 2 gives side 20 and half 10, so the quad spans x from -10
  // to 10 and y from -20 to 0.
  const float half = side / 2.0f;
  // The image's top edge lies ahead of the position.
  const float corners[8] = {-half, -side, half, -side, half, 0.0f, -half, 0.0f};
  static const float kWholeImage[8] = {0, 0, 1, 0, 1, 1, 0, 1};
  ShaderLibrary& library = ShaderLibrary::instance();
  MatrixStack& matrices = library.matrices();
  matrices.matrixMode(kMatrixModelView);
  matrices.push();
  // The view's own model-view matrix replaces the caller's; scaling by density times scale then
  // lets the offset below be given in map units.
  view.loadModelView(frame.view3D);
  const float scale = view.density * view.scale;
  matrices.scale(scale, scale, 1.0f);
  // The offset from the view centre is taken in double before narrowing; rotating after the move
  // turns the image about the position.
  matrices.translate(static_cast<float>(frame.x - view.centerX),
                     static_cast<float>(frame.y - view.centerY), -view.elevationOffset);
  matrices.rotateZ(frame.heading);
  library.useProgram(FixedPipeline);
  drawTexturedQuad(frame.imageTexture, corners, kWholeImage);
  matrices.pop();
}
