/*
 * Tracks the centroid of the touches in window coordinates and reports movement as its difference
 * from a start point. Translation and velocity are kept in window points and converted to a view's
 * bounds only when read. setTranslation and added fingers move start_ instead of the current
 * point, so later moves continue smoothly from the new value.
 */
#include "platform/ui/toolkit/PanGestureRecognizer.h"

#include <cmath>

#include "platform/ui/toolkit/Touch.h"

namespace platform {

Point PanGestureRecognizer::windowTranslation() const {
  return {current_.x - start_.x, current_.y - start_.y};
}

Point PanGestureRecognizer::fromWindowVector(Point vector, const View* view) const {
  if (view == nullptr) {
    return vector;
  }
  // Both ends of the vector go through the inverse transform and are subtracted, so the
  // transform's offset cancels and only its scale and rotation apply.
  const AffineTransform inverse = view->transformToWindow().inverted();
  const Point origin = inverse.apply(Point{0, 0});
  const Point moved = inverse.apply(vector);
  return {moved.x - origin.x, moved.y - origin.y};
}

Point PanGestureRecognizer::translationInView(const View* view) const {
  return fromWindowVector(windowTranslation(), view);
}

void PanGestureRecognizer::setTranslation(Point translation, const View* view) {
  Point inWindow = translation;
  if (view != nullptr) {
    const AffineTransform forward = view->transformToWindow();
    const Point origin = forward.apply(Point{0, 0});
    const Point moved = forward.apply(translation);
    inWindow = {moved.x - origin.x, moved.y - origin.y};
  }
  // Only start_ moves, not current_, so setting a zero translation makes the next move report only
  // its own motion.
  start_ = {current_.x - inWindow.x, current_.y - inWindow.y};
}

Point PanGestureRecognizer::velocityInView(const View* view) const {
  return fromWindowVector(velocity_, view);
}

void PanGestureRecognizer::touchesBegan(const TouchSet&, const TouchEvent& event) {
  const Point centroid = centroidInWindow();
  if (!started_) {
    started_ = true;
    start_ = centroid;
  } else {
    // Another finger moves the centroid; the translation must not jump.
    start_.x += centroid.x - current_.x;
    start_.y += centroid.y - current_.y;
  }
  // current_ takes the new centroid only after start_ has been shifted: with current_ at x 100 and
  // a new finger pulling the centroid to 120, start_ moves 20 as well and the translation is
  // unchanged.
  current_ = centroid;
  lastTime_ = event.timestamp();
  if (touches().size() > maximumTouches_ && state() == GestureState::Possible) {
    setState(GestureState::Failed);
  }
}

void PanGestureRecognizer::touchesMoved(const TouchSet&, const TouchEvent& event) {
  const Point centroid = centroidInWindow();
  const double elapsed = event.timestamp() - lastTime_;
  // Velocity comes from this move alone and keeps its previous value when two events share a
  // timestamp.
  if (elapsed > 0) {
    velocity_ = {(centroid.x - current_.x) / elapsed, (centroid.y - current_.y) / elapsed};
  }
  current_ = centroid;
  lastTime_ = event.timestamp();
  if (state() == GestureState::Possible) {
    const Point moved = windowTranslation();
    if (touches().size() >= minimumTouches_ && std::hypot(moved.x, moved.y) >= kHysteresis) {
      setState(GestureState::Began);
    }
  } else {
    setState(GestureState::Changed);
  }
}

void PanGestureRecognizer::touchesEnded(const TouchSet& touches, const TouchEvent&) {
  // The lifted fingers are still counted in the centroid here; the rest keep the pan going.
  const std::size_t remaining = this->touches().size() - touches.size();
  if (remaining > 0) {
    return;
  }
  if (state() == GestureState::Possible) {
    setState(GestureState::Failed);
  } else {
    setState(GestureState::Ended);
  }
}

void PanGestureRecognizer::reset() {
  started_ = false;
  start_ = current_ = velocity_ = {};
  lastTime_ = 0;
}

}  // namespace platform
