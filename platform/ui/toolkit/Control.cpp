/*
 * Turns touch callbacks into highlight changes, tracking hooks and action calls for a control. The
 * handlers look only at the first touch of the set and update highlighted_ and tracking_. Each
 * touch phase then sends one event through sendActions, which runs every registration whose event
 * mask shares a bit with it. The enabled, selected and highlighted setters call stateDidChange
 * only when the value actually changes.
 */
#include "platform/ui/toolkit/Control.h"

#include "platform/ui/toolkit/Touch.h"

namespace platform {

Control::Control() = default;

Control::Control(const Rect& frame) : View(frame) {}

void Control::addAction(unsigned events, Action action) {
  // Empty actions and zero masks are dropped, since a zero mask could never match in sendActions.
  if (action && events != 0) {
    actions_.push_back({events, std::move(action)});
  }
}

void Control::removeAllActions() {
  actions_.clear();
}

void Control::sendActions(unsigned events) {
  // Keep the control alive while an action removes it from the screen.
  auto self = weak_from_this().lock();
  // Loops over a copy, so an action that adds or removes actions does not invalidate the loop.
  // Actions added during a send first run on the next send.
  const auto actions = actions_;
  for (const auto& registration : actions) {
    if ((registration.events & events) != 0) {
      registration.action(*this);
    }
  }
}

void Control::setEnabled(bool enabled) {
  if (enabled_ != enabled) {
    enabled_ = enabled;
    // Highlight and tracking are cleared directly, so disabling produces a single stateDidChange
    // call rather than one per flag.
    if (!enabled) {
      highlighted_ = false;
      tracking_ = false;
    }
    stateDidChange();
  }
}

void Control::setSelected(bool selected) {
  if (selected_ != selected) {
    selected_ = selected;
    stateDidChange();
  }
}

void Control::setHighlighted(bool highlighted) {
  if (highlighted_ != highlighted) {
    highlighted_ = highlighted;
    stateDidChange();
  }
}

unsigned Control::state() const {
  unsigned state = kControlStateNormal;
  if (highlighted_) {
    state |= kControlStateHighlighted;
  }
  if (!enabled_) {
    state |= kControlStateDisabled;
  }
  if (selected_) {
    state |= kControlStateSelected;
  }
  return state;
}

void Control::setContentHorizontalAlignment(ContentHorizontalAlignment alignment) {
  horizontalAlignment_ = alignment;
  setNeedsLayout();
}

void Control::setContentVerticalAlignment(ContentVerticalAlignment alignment) {
  verticalAlignment_ = alignment;
  setNeedsLayout();
}

void Control::touchesBegan(const TouchSet& touches, const TouchEvent&) {
  // A second touch-down while a touch is already being tracked is ignored.
  if (!enabled_ || tracking_) {
    return;
  }
  tracking_ = beginTracking(*touches.front());
  setHighlighted(true);
  sendActions(kControlEventTouchDown);
}

void Control::touchesMoved(const TouchSet& touches, const TouchEvent&) {
  if (!enabled_) {
    return;
  }
  const Touch& touch = *touches.front();
  // Highlight keeps following whether the finger is inside, even after continueTracking has ended
  // tracking.
  setHighlighted(pointInside(touch.locationInView(this)));
  if (tracking_) {
    tracking_ = continueTracking(touch);
  }
}

void Control::touchesEnded(const TouchSet& touches, const TouchEvent&) {
  if (!enabled_) {
    return;
  }
  const Touch& touch = *touches.front();
  // Inside is measured before endTracking and the highlight change, so neither can alter which
  // touch-up event is sent.
  const bool inside = pointInside(touch.locationInView(this));
  if (tracking_) {
    endTracking(&touch);
  }
  tracking_ = false;
  setHighlighted(false);
  sendActions(inside ? kControlEventTouchUpInside : kControlEventTouchUpOutside);
}

void Control::touchesCancelled(const TouchSet&, const TouchEvent&) {
  // Unlike the other handlers, cancel also runs when the control is disabled, so tracking and
  // highlight are always cleared and touch-cancel is sent.
  if (tracking_) {
    endTracking(nullptr);
  }
  tracking_ = false;
  setHighlighted(false);
  sendActions(kControlEventTouchCancel);
}

}  // namespace platform
