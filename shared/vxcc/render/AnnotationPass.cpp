#include "shared/vxcc/render/MapLabelPasses.h"

void MapLabelPasses::drawAnnotationLayers(const VXViewState& /*view*/, bool /*view3D*/) {}

int MapLabelPasses::drawLayerPlaces(ClusterGrid& /*grid*/, const VXViewState& /*view*/,
                                    bool /*view3D*/) {
  return 0;
}

void MapLabelPasses::drawPOIIconsAndBadges(VXCustomPOIInfo& /*place*/, ClusterGrid& /*grid*/,
                                           std::vector<MapLabel>& /*labelTexts*/,
                                           const VXViewState& /*view*/, bool /*view3D*/) {}

void MapLabelPasses::drawIconQuad(double /*x*/, double /*y*/, uint32_t /*texture*/, float /*width*/,
                                  float /*height*/, const GLColor& /*colour*/,
                                  const LabelGeometry::TextureRect& /*texRect*/,
                                  vec2<float> /*anchor*/, const VXViewState& /*view*/,
                                  bool /*view3D*/) {}
