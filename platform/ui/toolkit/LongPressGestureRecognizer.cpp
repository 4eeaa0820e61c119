/*
 * Tracks one finger from touch-down. Moves and timePassed begin the gesture once the minimum
 * duration since the touch began has elapsed, and movement of kAllowableMovement or more fails it
 * while it is still possible. Lift-off either recognizes and ends a press held long enough or ends
 * one already begun. reset clears the touch state for the next press.
 */
#include "platform/ui/toolkit/LongPressGestureRecognizer.h"

#include <cmath>

#include "platform/ui/toolkit/Touch.h"

namespace platform {

void LongPressGestureRecognizer::touchesBegan(const TouchSet& touches, const TouchEvent& event) {
  // A second touch-down, or several fingers at once, fails the gesture.
  if (down_ || touches.size() > 1) {
    setState(GestureState::Failed);
    return;
  }
  down_ = true;
  // The hold is timed from the touch's own start, not from this event.
  downAt_ = touches.front()->beganAt();
  start_ = touches.front()->locationInWindow();
  // With a zero minimum duration the gesture begins at once.
  timePassed(event.timestamp());
}

void LongPressGestureRecognizer::touchesMoved(const TouchSet& touches, const TouchEvent& event) {
  if (state() == GestureState::Possible) {
    const Point now = touches.front()->locationInWindow();
    if (std::hypot(now.x - start_.x, now.y - start_.y) >= kAllowableMovement) {
      setState(GestureState::Failed);
      return;
    }
    timePassed(event.timestamp());
  } else {
    setState(GestureState::Changed);
  }
}

void LongPressGestureRecognizer::touchesEnded(const TouchSet& touches, const TouchEvent& event) {
  if (state() == GestureState::Possible) {
    const Point now = touches.front()->locationInWindow();
    if (std::hypot(now.x - start_.x, now.y - start_.y) < kAllowableMovement &&
        heldLongEnough(event.timestamp())) {
      recognizeAndEnd();
    } else {
      setState(GestureState::Failed);
    }
    return;
  }
  setState(GestureState::Ended);
}

void LongPressGestureRecognizer::timePassed(double timestamp) {
  if (state() == GestureState::Possible && down_ && heldLongEnough(timestamp)) {
    setState(GestureState::Began);
  }
}

void LongPressGestureRecognizer::reset() {
  down_ = false;
  downAt_ = 0;
}

}  // namespace platform
