// An arriving custom place drawn by its animation: the annotation pass's icon drawing with
// the animation's scale and lift, before the place stands in its layer.
#include <GLES2/gl2.h>

#include <vector>

#include "shared/vxcc/render/MapLabelPasses.h"
#include "shared/vxcc/style/gl/ShaderLibrary.h"

void MapLabelPasses::drawAnimatedPlace(const VXCustomPOIInfo& place, const AnimationValue& value,
                                       ClusterGrid& grid, const VXViewState& view, bool view3D) {
  if (!(view.scale > 0.0f) || !(view.density > 0.0f)) {
    return;
  }
  ShaderLibrary& library = ShaderLibrary::instance();
  MatrixStack& matrices = library.matrices();
  matrices.matrixMode(kMatrixModelView);
  matrices.push();
  library.useProgram(FixedPipeline);
  library.setClientState(kClientTexCoordArray, 1);
  glEnable(GL_BLEND);
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE);
  view.loadModelView(view3D);
  matrices.scale(view.density * view.scale, view.density * view.scale, 1.0f);
  placeAnimation_ = &value;
  std::vector<MapLabel> noLabels;
  drawPlace(place, place.id, false, grid, noLabels, view, view3D);
  placeAnimation_ = nullptr;
  matrices.matrixMode(kMatrixModelView);
  matrices.pop();
  library.setClientState(kClientTexCoordArray, 0);
}
