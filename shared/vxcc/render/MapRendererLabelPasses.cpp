// The frame's label steps: each hands its work to the label passes the renderer holds, and
// does nothing without them.
#include <mutex>
#include <utility>

#include "shared/vxcc/render/MapRenderer.h"

void MapRenderer::setLabelPasses(std::shared_ptr<FrameLabelPasses> passes) {
  std::shared_ptr<FrameLabelPasses> previous;
  {
    std::lock_guard frame(rendererMutex_);
    previous = std::exchange(labelPasses_, std::move(passes));
  }
  // Destroyed outside the mutex: no frame is running, and its jobs have drained.
}

void MapRenderer::clearPopupRoadLabels() {
  if (labelPasses_ != nullptr) {
    labelPasses_->clearPopupRoadLabels();
  }
}

void MapRenderer::setFramePassObserver(FramePassObserver* observer) {
  std::lock_guard frame(rendererMutex_);
  passObserver_ = observer;
}

void MapRenderer::drawAnnotationLayers(const VXViewState& view, bool view3D) {
  if (labelPasses_ != nullptr) {
    labelPasses_->drawAnnotations(view, view3D);
  }
}

void MapRenderer::drawCrossingPicture(const VXViewState& view) {
  if (labelPasses_ != nullptr) {
    labelPasses_->drawCrossingPicture(view);
  }
}

void MapRenderer::drawHeadingIndicator(const VXViewState& view, bool view3D) {
  if (labelPasses_ != nullptr) {
    labelPasses_->drawHeadingIndicator(view, view3D);
  }
}

void MapRenderer::drawPositionPoints(const std::vector<vec2<int32_t>>& points,
                                     const GLColor& colour) {
  if (labelPasses_ != nullptr && !points.empty()) {
    labelPasses_->drawPositionPoints(points, colour);
  }
}

void MapRenderer::drawTrackerDebug() {
  if (labelPasses_ != nullptr) {
    labelPasses_->drawTrackerDebug();
  }
}

void MapRenderer::drawGlobeBorders(const VXViewState& view) {
  if (labelPasses_ != nullptr) {
    labelPasses_->drawGlobeBorders(view);
  }
}
