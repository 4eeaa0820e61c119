#include "TSMapsFramework/TSMaps/View/render/TSMapRendererView.h"

#include <cmath>
#include <limits>

#include "TSMapsFramework/TSMaps/Common/bridge/TSUtils.h"
#include "TSMapsFramework/TSMaps/View/TSMapViewManager.h"
#include "platform/runloop/DisplayTicker.h"
#include "platform/ui/Screen.h"
#include "shared/vxcc/base/numbers/SaturatingTruncate.h"
#include "shared/vxcc/interface/view/VXAnimationInterface.h"
#include "shared/vxcc/interface/view/VXRenderLoopInterface.h"

namespace {

// A frame side in pixels: points times the scale, truncated; what is not a number, not
// positive or beyond an int counts as 0.
int viewportSide(double points, double scale) {
  const double pixels = points * scale;
  if (!std::isfinite(pixels) || pixels < 1 || pixels >= std::numeric_limits<int>::max()) {
    return 0;
  }
  return static_cast<int>(pixels);
}

}  // namespace

TSMapRendererView::TSMapRendererView(const platform::Rect& frame) : TSMapBaseView(frame) {
  screenScale_ = static_cast<float>(platform::Screen::main().scale());
  setContentScaleFactor(screenScale_);
}

TSMapRendererView::~TSMapRendererView() = default;

std::shared_ptr<TSMapRendererView> TSMapRendererView::create(const platform::Rect& frame) {
  std::shared_ptr<TSMapRendererView> view(new TSMapRendererView(frame));
  return view->contextReady() ? view : nullptr;
}

void TSMapRendererView::reloadDisplayLink() {
  cancelDisplayLink();
  // The link does not keep the view: a view that is gone is not drawn.
  std::weak_ptr<platform::View> weakView = weak_from_this();
  displayLink_ = std::make_unique<platform::DisplayTicker>([weakView](platform::TimePoint) {
    if (auto view = std::static_pointer_cast<TSMapRendererView>(weakView.lock())) {
      view->drawFrame();
    }
  });
  displayLink_->resume();
}

void TSMapRendererView::cancelDisplayLink() {
  if (displayLink_ == nullptr) {
    return;
  }
  // The link may be the one calling drawFrame now: its tick touches nothing of the link
  // once drawFrame has returned.
  displayLink_.reset();
}

void TSMapRendererView::requestRender() {
  if (enabledMapDrawing_ && displayLink_ != nullptr) {
    displayLink_->resume();
  }
}

void TSMapRendererView::requestRenderWithMapGestureInteraction(const TSMapGestureStep& step) {
  // Steps merge until the next frame; however many arrive, the engine must get finite,
  // in-range values.
  panX_ = saturatingTruncate(static_cast<double>(panX_) + step.panX);
  panY_ = saturatingTruncate(static_cast<double>(panY_) + step.panY);
  const float mergedScale = scale_ * step.scale;
  if (std::isfinite(mergedScale) && mergedScale > 0) {
    scale_ = mergedScale;
  }
  const float mergedRotation = rotation_ + step.rotation;
  if (std::isfinite(mergedRotation)) {
    rotation_ = mergedRotation;
  }
  requestRender();
}

void TSMapRendererView::drawFrame() {
  if (!enabledMapDrawing_ || TSUtils::isAppInBackground()) {
    return;
  }
  // A view of a size GL cannot store draws nothing, and keeps the movement it gathered.
  const platform::Size size = frame().size;
  const bool bound = setFramebuffer();
  const int width = viewportSide(size.width, screenScale_);
  const int height = viewportSide(size.height, screenScale_);
  if (!bound || width == 0 || height == 0) {
    if (displayLink_ != nullptr) {
      displayLink_->pause();
    }
    return;
  }
  VX_SetViewport(0, 0, width, height);
  VX_Transform(panX_, panY_, scale_, rotation_);
  VX_Render(1);
  presentFramebuffer();

  const TSCoordinateRegion region = visibleRegion();
  const float currentBearing = bearing();
  if (didMapRegionChangedFromRegion(region) && renderingDelegate_ != nullptr) {
    renderingDelegate_->rendererViewChangedVisibleRegionToRegion(*this, region, currentBearing);
  }
  previousVisibleRegion_ = region;
  previousBearing_ = currentBearing;
  panX_ = 0;
  panY_ = 0;
  scale_ = 1.0f;
  rotation_ = 0;
  if (displayLink_ != nullptr) {
    displayLink_->pause();
  }
}

bool TSMapRendererView::didMapRegionChangedFromRegion(const TSCoordinateRegion& region) const {
  if (panX_ != 0 || panY_ != 0 || scale_ != 1.0f || rotation_ != 0) {
    return true;
  }
  if (bearing() != previousBearing_) {
    return true;
  }
  return !TSMapViewManager::isMapRegionEqualToRegion(previousVisibleRegion_, region);
}

void TSMapRendererView::cancelAnimations() {
  VX_StopAnimation(1);
  VX_StopAnimation(2);
  VX_StopAnimation(4);
}
