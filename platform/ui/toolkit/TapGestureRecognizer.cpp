/*
 * Recognises taps spread over several touch callbacks. starts_ maps each touch that is down to its
 * starting window location. touchesThisTap_ counts the touches begun in the current tap, and
 * tapsSeen_ counts completed taps. The recogniser fails on too much movement, too many touches, a
 * long hold or a late next tap; timePassed catches the time limits when no touch event arrives.
 * reset clears everything between attempts.
 */
#include "platform/ui/toolkit/TapGestureRecognizer.h"

#include <cmath>

#include "platform/ui/toolkit/Touch.h"

namespace platform {

void TapGestureRecognizer::touchesBegan(const TouchSet& touches, const TouchEvent& event) {
  // The gap is measured only when the first finger of a new tap lands, that is, when no touch is
  // down.
  if (tapsSeen_ > 0 && starts_.empty() && event.timestamp() - lastLiftAt_ > kMaximumTapInterval) {
    setState(GestureState::Failed);
    return;
  }
  if (starts_.empty()) {
    tapDownAt_ = event.timestamp();
  }
  for (const auto& touch : touches) {
    starts_[touch->identity()] = touch->locationInWindow();
    // Every touch that begins is counted, so the count is of touches rather than of distinct
    // fingers.
    ++touchesThisTap_;
  }
  if (touchesThisTap_ > touchesRequired_) {
    setState(GestureState::Failed);
  }
}

void TapGestureRecognizer::touchesMoved(const TouchSet& touches, const TouchEvent&) {
  for (const auto& touch : touches) {
    const auto start = starts_.find(touch->identity());
    if (start == starts_.end()) {
      continue;
    }
    const Point now = touch->locationInWindow();
    if (std::hypot(now.x - start->second.x, now.y - start->second.y) >= kAllowableMovement) {
      setState(GestureState::Failed);
      return;
    }
  }
}

void TapGestureRecognizer::touchesEnded(const TouchSet& touches, const TouchEvent& event) {
  // The movement check runs on the lift positions first, and it may already fail the gesture.
  touchesMoved(touches, event);
  if (state() != GestureState::Possible) {
    return;
  }
  if (event.timestamp() - tapDownAt_ > kMaximumTapDuration) {
    setState(GestureState::Failed);
    return;
  }
  for (const auto& touch : touches) {
    starts_.erase(touch->identity());
  }
  // A tap completes only when every finger of it has lifted.
  if (!starts_.empty()) {
    return;
  }
  // For example, if two touches are required and only one landed and lifted, the tap fails.
  if (touchesThisTap_ != touchesRequired_) {
    setState(GestureState::Failed);
    return;
  }
  ++tapsSeen_;
  touchesThisTap_ = 0;
  lastLiftAt_ = event.timestamp();
  if (tapsSeen_ >= tapsRequired_) {
    setState(GestureState::Ended);
  }
}

void TapGestureRecognizer::timePassed(double timestamp) {
  if (state() != GestureState::Possible) {
    return;
  }
  const bool heldTooLong = !starts_.empty() && timestamp - tapDownAt_ > kMaximumTapDuration;
  const bool nextTapTooLate =
      tapsSeen_ > 0 && starts_.empty() && timestamp - lastLiftAt_ > kMaximumTapInterval;
  if (heldTooLong || nextTapTooLate) {
    setState(GestureState::Failed);
  }
}

void TapGestureRecognizer::reset() {
  tapsSeen_ = 0;
  touchesThisTap_ = 0;
  lastLiftAt_ = 0;
  tapDownAt_ = 0;
  starts_.clear();
}

}  // namespace platform
