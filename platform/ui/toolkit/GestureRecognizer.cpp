/*
 * Implements the recogniser's state machine. Subclasses report progress through setState. From
 * Possible, setState only records a pending Began or Ended for the dispatcher (a friend) to grant,
 * or fails outright. An active gesture commits at once and fires the actions. resetForNextGesture
 * clears touches, state and pending data before calling the subclass's reset.
 */
#include "platform/ui/toolkit/GestureRecognizer.h"

#include <algorithm>

#include "platform/ui/toolkit/Touch.h"

namespace platform {

GestureRecognizer::GestureRecognizer(Action action) {
  if (action) {
    actions_.push_back(std::move(action));
  }
}

GestureRecognizer::~GestureRecognizer() = default;

void GestureRecognizer::addAction(Action action) {
  if (action) {
    actions_.push_back(std::move(action));
  }
}

void GestureRecognizer::setEnabled(bool enabled) {
  if (enabled_ == enabled) {
    return;
  }
  enabled_ = enabled;
  if (!enabled) {
    // Only an active gesture sends Cancelled to its actions; a Possible one is just reset.
    if (isActive()) {
      commit(GestureState::Cancelled);
    }
    resetForNextGesture();
  }
}

void GestureRecognizer::requireToFail(const std::shared_ptr<GestureRecognizer>& other) {
  // Null and this recogniser itself are ignored; the same recogniser may be added more than once,
  // and only a weak reference is kept.
  if (other && other.get() != this) {
    mustFail_.push_back(other);
  }
}

Point GestureRecognizer::centroidInWindow() const {
  if (touches_.empty()) {
    // With no touch down, the centroid saved by resetForNextGesture stands in.
    return lastCentroid_;
  }
  Point sum;
  for (const auto& touch : touches_) {
    sum.x += touch->locationInWindow().x;
    sum.y += touch->locationInWindow().y;
  }
  const double count = static_cast<double>(touches_.size());
  return {sum.x / count, sum.y / count};
}

Point GestureRecognizer::locationInView(const View* view) const {
  const Point window = centroidInWindow();
  if (view == nullptr) {
    return window;
  }
  return view->transformToWindow().inverted().apply(window);
}

std::size_t GestureRecognizer::numberOfTouches() const {
  return touches_.size();
}

Point GestureRecognizer::locationOfTouch(std::size_t index, const View* view) const {
  // An index past the touches falls back to the centroid instead of failing.
  if (index >= touches_.size()) {
    return locationInView(view);
  }
  return touches_[index]->locationInView(view);
}

void GestureRecognizer::touchesCancelled(const TouchSet&, const TouchEvent&) {
  if (isActive()) {
    setState(GestureState::Cancelled);
  } else if (state_ == GestureState::Possible) {
    setState(GestureState::Failed);
  }
}

void GestureRecognizer::setState(GestureState state) {
  // Once finished, or while a recognition request waits on the dispatcher, further reports are
  // dropped until the next reset.
  if (isFinished() || pending_) {
    return;
  }
  if (state_ == GestureState::Possible) {
    switch (state) {
      case GestureState::Began:
      case GestureState::Ended:
        pending_ = state;
        return;
      case GestureState::Failed:
      case GestureState::Cancelled:
        state_ = GestureState::Failed;
        return;
      default:
        return;
    }
  }
  // A gesture in progress moves on at once.
  if (state == GestureState::Failed) {
    // An active gesture has already begun, so Failed is reported to its actions as Cancelled.
    state = GestureState::Cancelled;
  }
  if (state == GestureState::Began || state == GestureState::Possible) {
    return;
  }
  commit(state);
}

void GestureRecognizer::recognizeAndEnd() {
  // Asks to begin and marks the end to follow once the dispatcher grants it; an active gesture
  // simply ends.
  if (state_ == GestureState::Possible && !pending_) {
    pending_ = GestureState::Began;
    endAfterCommit_ = true;
  } else if (isActive()) {
    commit(GestureState::Ended);
  }
}

void GestureRecognizer::commit(GestureState state) {
  state_ = state;
  fireActions();
}

void GestureRecognizer::fireActions() {
  if (firing_) {
    return;
  }
  firing_ = true;
  // Keep this recogniser alive while an action removes it from its view.
  auto self = weak_from_this().lock();
  // Iterating a copy lets an action add actions without disturbing the loop; a commit from inside
  // an action sets state_ but fires nothing.
  const auto actions = actions_;
  for (const auto& action : actions) {
    action(*this);
  }
  firing_ = false;
}

void GestureRecognizer::resetForNextGesture() {
  lastCentroid_ = centroidInWindow();
  touches_.clear();
  seenTouches_.clear();
  state_ = GestureState::Possible;
  pending_.reset();
  endAfterCommit_ = false;
  reset();
}

}  // namespace platform
