/*
 * Scrolling means moving the bounds origin, with contentSize setting the limit. The pan, scrollBy
 * and scrollRectToVisible paths all clamp through clampedOffset before calling setContentOffset.
 * setContentOffset calls didScroll and the weak delegate only when the origin actually changed.
 * Both constructors call setup, which creates the pan recognizer. The recognizer's begin filter
 * defers to the virtual panShouldBegin, so subclasses can decline or claim pans.
 */
#include "platform/ui/toolkit/ScrollView.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/toolkit/GeometryFunctions.h"

namespace platform {

ScrollView::ScrollView() {
  setup();
}

ScrollView::ScrollView(const Rect& frame) : View(frame) {
  setup();
}

void ScrollView::setup() {
  // Clipping hides content that lies outside the visible window onto it.
  setClipsToBounds(true);
  pan_ = std::make_shared<PanGestureRecognizer>(
      [this](GestureRecognizer& recognizer) { panChanged(static_cast<PanGestureRecognizer&>(recognizer)); });
  pan_->setShouldBeginFilter([this](GestureRecognizer& recognizer) {
    return panShouldBegin(static_cast<PanGestureRecognizer&>(recognizer).translationInView(this));
  });
  addGestureRecognizer(pan_);
}

void ScrollView::setContentSize(Size size) {
  if (!std::isfinite(size.width) || !std::isfinite(size.height)) {
    return;
  }
  // Non-finite sizes are ignored and negative sides become 0.
  contentSize_ = {std::max(0.0, size.width), std::max(0.0, size.height)};
  setNeedsDisplay();
}

Point ScrollView::maximumContentOffset() const {
  // For example, content 300×1000 in 320×480 bounds gives a maximum of (0, 520).
  return {std::max(0.0, contentSize_.width - bounds().size.width),
          std::max(0.0, contentSize_.height - bounds().size.height)};
}

Point ScrollView::clampedOffset(Point offset) const {
  const Point maximum = maximumContentOffset();
  // A non-finite axis becomes 0 before clamping.
  return {std::clamp(std::isfinite(offset.x) ? offset.x : 0.0, 0.0, maximum.x),
          std::clamp(std::isfinite(offset.y) ? offset.y : 0.0, 0.0, maximum.y)};
}

// This method does not clamp; callers that need the content limits pass an offset from
// clampedOffset.
void ScrollView::setContentOffset(Point offset, bool animated) {
  if (!isFinitePoint(offset)) {
    return;
  }
  const Point before = contentOffset();
  View::animate(animated ? 0.3 : 0, [&] { setBounds({offset, bounds().size}); });
  if (contentOffset() != before) {
    didScroll();
    if (auto delegate = delegate_.lock()) {
      delegate->scrollViewDidScroll(*this);
    }
  }
}

bool ScrollView::canScrollHorizontally() const {
  return contentSize_.width > bounds().size.width;
}

bool ScrollView::canScrollVertically() const {
  return contentSize_.height > bounds().size.height;
}

void ScrollView::setScrollEnabled(bool enabled) {
  scrollEnabled_ = enabled;
  pan_->setEnabled(enabled);
}

void ScrollView::scrollRectToVisible(const Rect& rect, bool animated) {
  Point offset = contentOffset();
  const Size size = bounds().size;
  if (rect.origin.x < offset.x) {
    offset.x = rect.origin.x;
  } else if (maxX(rect) > offset.x + size.width) {
    // The min keeps the rect's leading edge visible when the rect is larger than the view. For
    // example, offset 0, height 480 and a rect at y 600 with height 100: maxY 700 > 480 gives
    // min(600, 220) = 220, which aligns the rect's bottom edge.
    offset.x = std::min(rect.origin.x, maxX(rect) - size.width);
  }
  if (rect.origin.y < offset.y) {
    offset.y = rect.origin.y;
  } else if (maxY(rect) > offset.y + size.height) {
    offset.y = std::min(rect.origin.y, maxY(rect) - size.height);
  }
  setContentOffset(clampedOffset(offset), animated);
}

bool ScrollView::scrollBy(double dx, double dy) {
  const Point before = contentOffset();
  setContentOffset(clampedOffset({before.x + dx, before.y + dy}));
  // At the limit on both axes, the offset stays the same and this returns false.
  return contentOffset() != before;
}

bool ScrollView::panShouldBegin(Point translation) {
  if (!scrollEnabled_) {
    return false;
  }
  // The dominant axis decides, and a tie counts as vertical.
  if (std::fabs(translation.x) > std::fabs(translation.y)) {
    return canScrollHorizontally();
  }
  // alwaysBounceVertical lets a vertical pan begin even when the content fits, although clamping
  // keeps the offset at 0.
  return canScrollVertically() || alwaysBounceVertical_;
}

void ScrollView::panChanged(PanGestureRecognizer& pan) {
  switch (pan.state()) {
    case GestureState::Began:
      dragging_ = true;
      dragStartOffset_ = contentOffset();
      // Began records the starting offset and falls through, so the first movement is applied at
      // once.
      [[fallthrough]];
    case GestureState::Changed: {
      // The translation is measured in the superview, because this view's own coordinates shift as
      // the offset changes.
      const Point moved = pan.translationInView(superview());
      Point offset = dragStartOffset_;
      if (canScrollHorizontally()) {
        offset.x -= moved.x;
      }
      offset.y -= moved.y;
      setContentOffset(clampedOffset(offset));
      return;
    }
    // Every other state ends the drag.
    default:
      dragging_ = false;
      return;
  }
}

}  // namespace platform
