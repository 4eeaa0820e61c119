// The map view's callout: which one is shown, and where, as the map moves.
#include <cmath>

#include "TSMapsFramework/TSMaps/Common/places/TSAnnotation.h"
#include "TSMapsFramework/TSMaps/View/controls/TSCalloutView.h"
#include "TSMapsFramework/TSMaps/View/TSMapView.h"
#include "TSMapsFramework/TSMaps/View/engine/TSVectorMapView.h"

namespace {

// The bubble's arrow keeps this far from either end of the bubble.
constexpr double kArrowEndMargin = 60;

// Where the callout's anchor was last placed, shared by every map view.
platform::Point lastCalloutAnchor;

// Centred over the anchor, its bottom edge on it.
platform::Rect frameAboveAnchor(platform::Point anchor, platform::Size size) {
  // Example: anchor (100, 200) and size 80×40 give origin (60, 160), so the frame's bottom-centre
  // sits on the anchor.
  return {{anchor.x - size.width / 2, anchor.y - size.height}, size};
}

// The built-in bubble kept inside a view `viewWidth` wide where it can be, its arrow never
// nearer than 60 points to either end: answers the bubble's left edge.
double dynamicCalloutLeftEdge(double anchorX, double width, double viewWidth) {
  // The checks run in order and each later one overrides the earlier: clamp to the left edge, then
  // the right edge, then the arrow margins. Example, view 320 wide, bubble 200: anchor 300 gives
  // 200, then 120 for the right edge, then 160 for the margin, so the arrow lands 140 in, 60 from
  // the bubble's right end.
  double left = anchorX - width / 2;
  if (left < 0) {
    left = 0;
  }
  left = std::trunc(left);
  if (anchorX + width / 2 > viewWidth) {
    left = viewWidth - width;
  }
  // Example: anchor 30 gives -30, so the bubble hangs off the left edge rather than bring its end
  // under the arrow.
  if (anchorX < kArrowEndMargin) {
    left = anchorX - kArrowEndMargin;
  }
  if (anchorX > viewWidth - kArrowEndMargin) {
    left = anchorX - width + kArrowEndMargin;
  }
  return std::trunc(left);
}

}  // namespace

// Only NaN is rejected; infinite values pass.
bool TSMapView::frameIsValid(const platform::Rect& frame) {
  return !std::isnan(frame.origin.x) && !std::isnan(frame.origin.y) &&
         !std::isnan(frame.size.width) && !std::isnan(frame.size.height);
}

void TSMapView::removeCustomCalloutView() {
  if (customCalloutView_ != nullptr) {
    customCalloutView_->removeFromSuperview();
    // Cleared so later shows and repositioning fall back to the built-in bubble.
    customCalloutView_ = nullptr;
  }
}

// The delegate's view, when it gave one, goes on top in place of the built-in bubble.
void TSMapView::adoptCustomCalloutView(std::shared_ptr<platform::View> view,
                                       platform::Location location, platform::Point offset) {
  // A null view means the delegate chose the built-in bubble; customCalloutView_ stays null, so
  // showCalloutWithLocation sets that bubble up.
  if (view == nullptr) {
    return;
  }
  customCalloutView_ = std::move(view);
  addSubview(customCalloutView_);
  customCalloutView_->setHidden(false);
  calloutView_->setHidden(true);
  // Stored here because repositionCalloutView places a custom view from these, while the built-in
  // bubble keeps its own location and offset.
  calloutLocation_ = location;
  calloutOffset_ = offset;
}

void TSMapView::showCalloutForAnnotation(const std::shared_ptr<TSAnnotation>& annotation,
                                         platform::Point offset, bool animated) {
  removeCustomCalloutView();
  if (annotation == nullptr) {
    return;
  }
  TSMapViewDelegate* mapDelegate = delegate();
  if (mapDelegate != nullptr && mapDelegate->respondsToCalloutViewForAnnotation()) {
    adoptCustomCalloutView(mapDelegate->mapViewCalloutViewForAnnotation(this, annotation),
                           annotation->location(), offset);
  }
  // Must come after the adoption: showCalloutWithLocation configures the built-in bubble only when
  // no custom view is held.
  showCalloutWithLocation(annotation->location(), offset, animated);
}

void TSMapView::showCalloutAtLocation(platform::Location location, platform::Point offset,
                                      bool animated) {
  removeCustomCalloutView();
  TSMapViewDelegate* mapDelegate = delegate();
  if (mapDelegate != nullptr && mapDelegate->respondsToCalloutViewForLocation()) {
    adoptCustomCalloutView(mapDelegate->mapViewCalloutViewForLocation(this, location), location,
                           offset);
  }
  showCalloutWithLocation(location, offset, animated);
}

void TSMapView::hideCallout() {
  removeCustomCalloutView();
  calloutView_->setHidden(true);
}

void TSMapView::showCalloutWithLocation(platform::Location location, platform::Point offset,
                                        bool animated) {
  if (customCalloutView_ == nullptr) {
    calloutView_->setLocation(location);
    calloutView_->setCalloutOffset(offset);
    calloutView_->setHidden(false);
  }
  platform::Point anchor = pointForCoordinate(location);
  // Only the offset's height raises the anchor; screen y grows downward.
  anchor.y -= offset.y;
  positionCalloutViewWithScreenPoint(anchor);
  if (animated && vectorMapView_ != nullptr) {
    // Recentres on the place at the current zoom, animated.
    vectorMapView_->changeVisibleRegion({location, visibleRegion().zoomLevel}, true);
  }
}

void TSMapView::positionCalloutViewWithScreenPoint(platform::Point anchor) {
  if (customCalloutView_ != nullptr || !calloutView_->dynamicArrowPositioning()) {
    platform::View& callout = customCalloutView_ != nullptr ? *customCalloutView_ : *calloutView_;
    const platform::Rect frame = frameAboveAnchor(anchor, callout.frame().size);
    // An invalid frame leaves the callout where it was.
    if (frameIsValid(frame)) {
      callout.setFrame(frame);
    }
    return;
  }
  const platform::Size size = calloutView_->frame().size;
  const double left = dynamicCalloutLeftEdge(anchor.x, size.width, bounds().size.width);
  const platform::Rect frame{{left, std::trunc(anchor.y) - size.height}, size};
  if (!frameIsValid(frame)) {
    return;
  }
  calloutView_->setFrame(frame);
  platform::ImageView& arrow = *calloutView_->middleImageView();
  platform::Rect arrowFrame = arrow.frame();
  // Arrow x is relative to the bubble: anchor 300, left 160 and a 20-wide arrow give 130, centring
  // the arrow on the anchor.
  arrowFrame.origin.x = anchor.x - arrowFrame.size.width / 2 - left;
  arrow.setFrame(arrowFrame);
}

void TSMapView::repositionCalloutView() {
  // Equal zoom counts as too far out; custom views are never hidden this way.
  if (customCalloutView_ == nullptr && calloutView_->minZoomLevel() >= visibleRegion().zoomLevel) {
    // Too far out for the place to mean anything: off screen until the map zooms in.
    const platform::Size viewSize = bounds().size;
    calloutView_->setFrame({{2 * viewSize.width, 2 * viewSize.height}, calloutView_->frame().size});
    return;
  }
  platform::Point anchor;
  if (customCalloutView_ != nullptr) {
    anchor = pointForCoordinate(calloutLocation_);
    anchor.y -= calloutOffset_.y;
    const platform::Rect frame = frameAboveAnchor(anchor, customCalloutView_->frame().size);
    if (frameIsValid(frame)) {
      customCalloutView_->setFrame(frame);
    }
  } else {
    anchor = pointForCoordinate(calloutView_->location());
    anchor.y -= calloutView_->calloutOffset().y;
    if (calloutView_->dynamicArrowPositioning()) {
      positionCalloutViewWithScreenPoint(anchor);
    } else {
      platform::Rect frame = calloutView_->frame();
      // Only the anchor's movement since the last placement is added, keeping the horizontal
      // position set earlier; lastCalloutAnchor is shared, so a placement by another map view in
      // between skews this shift.
      frame.origin.x += anchor.x - lastCalloutAnchor.x;
      frame.origin.y = anchor.y - frame.size.height;
      if (frameIsValid(frame)) {
        calloutView_->setFrame(frame);
      }
    }
  }
  // Not reached on the off-screen return, so the first shift after zooming back in is measured
  // from the anchor before hiding.
  lastCalloutAnchor = anchor;
}
