/*
 * Small frame passes of the map label renderer. All but the crossing picture pass draw nothing,
 * and that one draws only when the context holds a picture.
 */
#include "shared/vxcc/render/MapLabelPasses.h"

void MapLabelPasses::drawSky(int /*height*/, int /*width*/, float /*angle*/) {}

void MapLabelPasses::drawGlobeBorders(const VXViewState& /*view*/) {}

void MapLabelPasses::drawHeadingIndicator(const VXViewState& /*view*/, bool /*view3D*/) {}

void MapLabelPasses::drawPositionPoints(const std::vector<vec2<int32_t>>& /*points*/,
                                        const GLColor& /*colour*/) {}

void MapLabelPasses::drawTrackerDebug() {}

void MapLabelPasses::drawCrossingPicture(const VXViewState& view) {
  // Without a crossing picture the pass is skipped.
  if (context_.crossingPicture != nullptr) {
    context_.crossingPicture->draw(view);
  }
}
