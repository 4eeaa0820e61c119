/*
 * Turns the distance between exactly two touches into a scale relative to the distance when the
 * pair went down. A third finger fails the gesture before it begins and is ignored after that.
 * Through baseScale_, the scale carries on across a re-placed pair of fingers.
 */
#include "platform/ui/toolkit/PinchGestureRecognizer.h"

#include <cmath>

#include "platform/ui/toolkit/Touch.h"

namespace platform {

double PinchGestureRecognizer::fingerDistance() const {
  const auto& down = touches();
  const Point a = down[0]->locationInWindow();
  const Point b = down[1]->locationInWindow();
  return std::hypot(a.x - b.x, a.y - b.y);
}

void PinchGestureRecognizer::touchesBegan(const TouchSet&, const TouchEvent& event) {
  if (touches().size() > 2) {
    if (state() == GestureState::Possible) {
      setState(GestureState::Failed);
    }
    return;
  }
  if (touches().size() == 2) {
    // The floor keeps the scale ratio finite when both fingers land on one point; baseScale_ keeps
    // the current scale so a new pair continues from it.
    startDistance_ = distance_ = std::max(1e-6, fingerDistance());
    baseScale_ = scale_;
    lastTime_ = event.timestamp();
  }
}

void PinchGestureRecognizer::touchesMoved(const TouchSet&, const TouchEvent& event) {
  if (touches().size() != 2) {
    return;
  }
  const double distance = std::max(1e-6, fingerDistance());
  const double previousScale = scale_;
  distance_ = distance;
  // With a start distance of 100, a current distance of 150 and a base of 1, the scale is 1.5.
  scale_ = baseScale_ * distance / startDistance_;
  const double elapsed = event.timestamp() - lastTime_;
  if (elapsed > 0) {
    velocity_ = (scale_ - previousScale) / elapsed;
  }
  lastTime_ = event.timestamp();
  if (state() == GestureState::Possible) {
    if (std::fabs(distance - startDistance_) >= kHysteresis) {
      setState(GestureState::Began);
    }
  } else {
    setState(GestureState::Changed);
  }
}

void PinchGestureRecognizer::touchesEnded(const TouchSet& touches, const TouchEvent&) {
  const std::size_t remaining = this->touches().size() - touches.size();
  if (state() == GestureState::Possible) {
    if (remaining == 0) {
      setState(GestureState::Failed);
    }
    return;
  }
  // Once begun, the pinch ends as soon as fewer than two fingers remain.
  if (remaining < 2) {
    setState(GestureState::Ended);
  }
}

void PinchGestureRecognizer::reset() {
  startDistance_ = distance_ = 1;
  scale_ = baseScale_ = 1;
  velocity_ = 0;
  lastTime_ = 0;
}

}  // namespace platform
