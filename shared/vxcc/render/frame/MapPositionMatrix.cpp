/*
 * Pushes a model-view matrix that maps one drawn unit to one Mercator unit at map point (x, y).
 * The offset from the centre is taken in double before narrowing to float.
 */
#include "shared/vxcc/render/frame/MapPositionMatrix.h"

#include "shared/vxcc/style/gl/MatrixStack.h"
#include "shared/vxcc/view/VXViewState.h"

void pushMapPosition(MatrixStack& matrices, const VXViewState& view, bool view3D, double x,
                     double y) {
  matrices.matrixMode(kMatrixModelView);
  matrices.push();
  view.loadModelView(view3D);
  matrices.scale(view.density * view.scale, view.density * view.scale, 1.0f);
  matrices.translate(static_cast<float>(x - view.centerX), static_cast<float>(y - view.centerY),
                     0.0f);
}
