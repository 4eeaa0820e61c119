// What the animation objects draw inside the frame, after the overlays and the compass, with
// the frame's view: the marker pulse and arriving custom places.
#include <GLES2/gl2.h>

#include <cmath>

#include "shared/vxcc/base/numbers/SaturatingTruncate.h"
#include "shared/vxcc/items/animation/AnimationValue.h"
#include "shared/vxcc/overlays/places/AnimatedPlace.h"
#include "shared/vxcc/render/labels/MapLabelPasses.h"
#include "shared/vxcc/render/MapRenderer.h"
#include "shared/vxcc/style/gl/ShaderLibrary.h"

namespace {

// A NaN component draws as 0 rather than reaching a uniform.
float unitChannel(float value) {
  return value >= 0.0f ? (value <= 1.0f ? value : 1.0f) : 0.0f;
}

}  // namespace

void MapRenderer::drawMarkerPulse(const AnimationValue& value) {
  if (frameSetup_.terrainActive || !ccpPositionSet()) {
    return;
  }
  const VXViewState& view = frameView_;
  const double x = ccpX_.load(std::memory_order_relaxed);
  const double y = ccpY_.load(std::memory_order_relaxed);
  ShaderLibrary& library = ShaderLibrary::instance();
  // The pulse belongs to the marker's arrow, not to its icon on the globe.
  if (saturatingTruncate(view.zoom) >= globeLevel()) {
    ccpMarker_.setScale(frame3D_ && view.density == 1.0f ? 0.75f : 1.0f);
    ccpMarker_.place(x, y, ccpHeading_.load(std::memory_order_relaxed));
    const GLColor colour{unitChannel(value.color[0]), unitChannel(value.color[1]),
                         unitChannel(value.color[2]), unitChannel(value.color[3])};
    library.useProgram(FixedPipelineAlpha);
    ccpMarker_.drawPulse(view, frame3D_, styleImages_.styleTextureIds().markerPulse, value.scale,
                         colour);
  }
  library.useProgram(FixedPipeline);
  drawPositionMarker(view, frame3D_);
}

void MapRenderer::drawArrivingPlace(const AnimatedPlace& arrival, const AnimationValue& value) {
  std::list<ClusterLayerNode>& layers = clusterLayer_.layers();
  if (layers.empty() || mapLabelPasses_ == nullptr) {
    return;
  }
  const TextureRecord* ownImage = arrival.ownImage.name != 0 ? &arrival.ownImage : nullptr;
  mapLabelPasses_->drawAnimatedPlace(arrival.place, ownImage, value, layers.back().grid, frameView_,
                                     frame3D_);
}
