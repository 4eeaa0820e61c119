#include "shared/vxcc/render/MapLabelPasses.h"

#include <memory>

#include "shared/vxcc/render/EarthSphere.h"
#include "shared/vxcc/style/StyleCollection.h"
#include "shared/vxcc/style/StyleContent.h"

void MapLabelPasses::drawSky(int /*height*/, int /*width*/, float /*angle*/) {}

void MapLabelPasses::drawGlobeBorders(const VXViewState& /*view*/) {
  const EarthSphere* globe = context_.earthSphere.get();
  StyleCollection* style =
      context_.currentStyle != nullptr ? context_.currentStyle->load() : nullptr;
  const std::shared_ptr<const StyleContent> content =
      style != nullptr ? style->snapshot() : nullptr;
  if (globe == nullptr || content == nullptr) {
    return;
  }
  if (!globeBorders_) {
    globeBorders_.emplace(context_.styleImages.resourceFolder());
  }
  globeBorders_->draw(content->world.globeBorderColor.value, globe->modelViewMatrix());
}

void MapLabelPasses::drawHeadingIndicator(const VXViewState& /*view*/, bool /*view3D*/) {}

void MapLabelPasses::drawPositionPoints(const std::vector<vec2<int32_t>>& /*points*/,
                                        const GLColor& /*colour*/) {}

void MapLabelPasses::drawTrackerDebug() {}

void MapLabelPasses::drawCrossingPicture(const VXViewState& /*view*/) {}
