// An arriving custom place drawn by its animation: the annotation pass's icon drawing with
// the animation's scale and lift, before the place stands in its layer.
#include <vector>

#include "shared/vxcc/render/labels/MapLabelPasses.h"
#include "shared/vxcc/style/gl/ShaderLibrary.h"

void MapLabelPasses::drawAnimatedPlace(const VXCustomPOIInfo& place, const TextureRecord* ownImage,
                                       const AnimationValue& value, ClusterGrid& grid,
                                       const VXViewState& view, bool view3D) {
  if (!(view.scale > 0.0f) || !(view.density > 0.0f)) {
    return;
  }
  pushPlaceIconState(view, view3D);
  placeAnimation_ = &value;
  std::vector<MapLabel> noLabels;
  drawPlace(place, ownImage, place.id, false, grid, noLabels, view, view3D);
  placeAnimation_ = nullptr;
  ShaderLibrary& library = ShaderLibrary::instance();
  library.matrices().matrixMode(kMatrixModelView);
  library.matrices().pop();
  library.setClientState(kClientTexCoordArray, 0);
}
