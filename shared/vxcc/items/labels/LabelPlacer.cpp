/*
 * Captures each label pass's matrices and frustum from the view, projects label anchors to pixels
 * relative to the viewport centre, and decides whether a label can still reach into the view.
 * beginPass must run before projectLabel, which relies on the model-view, projection, viewport and
 * frustum it stores.
 */
#include "shared/vxcc/items/labels/LabelPlacer.h"

#include <cmath>
#include <cstdlib>

#include "shared/vxcc/base/numbers/SaturatingTruncate.h"
#include "shared/vxcc/base/projection/Projection.h"
#include "shared/vxcc/items/labels/TextLabel.h"
#include "shared/vxcc/style/gl/ShaderLibrary.h"
#include "shared/vxcc/view/VXViewState.h"

namespace {

constexpr int32_t kViewMargin = 20;

}  // namespace

void LabelPlacer::beginPass(const VXViewState& view, const Matrix4& overlayProjection,
                            bool view3D) {
  viewport_ = {view.viewportX, view.viewportY, view.viewportWidth, view.viewportHeight};
  overlayProjection_ = overlayProjection;
  MatrixStack& matrices = ShaderLibrary::instance().matrices();
  // The matrix mode and model-view are saved and restored, so the shared matrix stack is left as
  // it was found.
  const int previousMode = matrices.currentMode();
  matrices.matrixMode(kMatrixModelView);
  matrices.push();
  view.loadModelView(view3D);
  modelView_ = matrices.top(kMatrixModelView);
  // Label anchors carry the negated Mercator y; turning the y axis puts them back.
  for (int element = 4; element < 8; ++element) {
    modelView_[element] = -modelView_[element];
  }
  projection_ = matrices.top(kMatrixProjection);
  matrices.pop();
  matrices.matrixMode(previousMode);
  frustum_.modelView = modelView_;
  frustum_.projection = projection_;
  frustum_.extractPlanes();
}

void LabelPlacer::projectLabel(const VXViewState& view, double anchorX, double anchorY,
                               TextLabel& label, float elevation, bool frustumTest) const {
  label.anchorX = anchorX;
  label.anchorY = anchorY;
  label.elevation = elevation;
  // k turns map units into the object units the matrices expect. The anchor y is added to centerY
  // because the anchor already carries the negated y.
  const double k = static_cast<double>(view.density) * static_cast<double>(view.scale);
  const float object[3] = {static_cast<float>((anchorX - view.centerX) * k),
                           static_cast<float>((anchorY + view.centerY) * k), elevation};
  float window[3] = {0.0f, 0.0f, 0.0f};
  // Without the frustum test, only a failed projection marks the label off screen.
  if ((frustumTest && frustum_.containsPoint(object[0], object[1], object[2]) == 0) ||
      !projectToScreen(object, modelView_.data(), projection_.data(), viewport_.data(), window)) {
    label.screenX = TextLabel::kOffScreen;
    label.screenY = TextLabel::kOffScreen;
    return;
  }
  // Window coordinates become offsets from the viewport centre. Integer halving rounds odd sizes
  // down, so width 1081 subtracts 540.
  label.screenX = saturatingTruncate(static_cast<double>(window[0]) - view.viewportWidth / 2);
  label.screenY = saturatingTruncate(static_cast<double>(window[1]) - view.viewportHeight / 2);
}

bool LabelPlacer::fitsInView(const TextLabel& label, const VXViewState& view) const {
  // An anchor outside the frustum is never visible, however wide its text.
  if (label.screenX == TextLabel::kOffScreen && label.screenY == TextLabel::kOffScreen) {
    return false;
  }
  // Each axis asks whether the distance beyond the half viewport is smaller than the label's
  // extent plus the margin. Example: for width 1000, screenX −600 and label width 80, the result
  // is 600 − 500 − 80 − 20 = 0, which is not below 0, so the label is out of view.
  const float horizontal = std::fabs(static_cast<float>(label.screenX)) -
                           static_cast<float>(view.viewportWidth / 2) - label.width -
                           static_cast<float>(kViewMargin);
  // The vertical test runs in 64 bits, so the absolute value of any int32 and the subtractions
  // after it cannot overflow.
  const int64_t vertical = std::llabs(static_cast<int64_t>(label.screenY)) -
                           view.viewportHeight / 2 - label.capHeight() - kViewMargin;
  return horizontal < 0.0f && vertical < 0;
}
