#include "platform/ui/window/InputTranslator.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/ui/toolkit/ScrollView.h"
#include "platform/ui/toolkit/Touch.h"
#include "platform/ui/toolkit/Window.h"

namespace platform {

InputTranslator::InputTranslator(Window& window, double scale, Size pixelSize)
    : window_(window), scale_(scale), pixelSize_(pixelSize) {}

Point InputTranslator::toWindowPoint(double pixelX, double pixelY) const {
  const Rect bounds = window_.bounds();
  const double x = std::isfinite(pixelX) ? pixelX / scale_ : 0;
  const double y = std::isfinite(pixelY) ? pixelY / scale_ : 0;
  return {std::clamp(x, 0.0, std::max(0.0, bounds.size.width - 0.001)),
          std::clamp(y, 0.0, std::max(0.0, bounds.size.height - 0.001))};
}

void InputTranslator::send(std::int64_t identity, int phase, Point location, double timestamp) {
  // A lift away from where the toolkit last saw the finger first brings it there: the window
  // system may report a release at a place whose motion it never reported, and a view that
  // follows the finger by its moves would lose that stretch.
  if (static_cast<TouchPhase>(phase) == TouchPhase::Ended) {
    const auto last = lastLocation_.find(identity);
    if (last != lastLocation_.end() && (last->second.x != location.x || last->second.y != location.y)) {
      send(identity, static_cast<int>(TouchPhase::Moved), location, timestamp);
    }
    lastLocation_.erase(identity);
  } else {
    lastLocation_[identity] = location;
  }
  TouchInputEvent event;
  event.timestamp = timestamp;
  event.touches.push_back({identity, static_cast<TouchPhase>(phase), location});
  send(std::move(event));
}

void InputTranslator::send(TouchInputEvent event) {
  held_.push_back(std::move(event));
}

std::optional<double> InputTranslator::nextDue() const {
  if (held_.empty()) {
    return std::nullopt;
  }
  const TouchInputEvent& next = held_.front();
  const bool lifts = std::any_of(next.touches.begin(), next.touches.end(),
                                 [](const TouchInput& touch) { return touch.phase == TouchPhase::Ended; });
  if (!lifts || !lastDelivered_) {
    return 0.0;
  }
  return lastDelivered_->loopSeconds + (next.timestamp - lastDelivered_->eventSeconds);
}

std::optional<double> InputTranslator::heldSince() const {
  if (held_.empty()) {
    return std::nullopt;
  }
  return held_.front().timestamp;
}

void InputTranslator::deliver(double loopSeconds) {
  while (const auto due = nextDue()) {
    if (*due > loopSeconds + kRestSlack) {
      return;
    }
    // Taken off the queue first: a view may answer the touch by running the loop.
    TouchInputEvent event = std::move(held_.front());
    held_.pop_front();
    lastDelivered_ = Delivered{event.timestamp, loopSeconds};
    window_.sendEvent(event);
  }
}

void InputTranslator::flushMotion() {
  auto pending = std::move(pendingMotion_);
  pendingMotion_.clear();
  for (const auto& [identity, motion] : pending) {
    send(identity, static_cast<int>(TouchPhase::Moved), motion.first, motion.second);
  }
}

void InputTranslator::noteServerStamp(std::uint32_t stamp, double receivedSeconds) {
  nextEventTime_ = serverClock_.toSeconds(stamp, receivedSeconds);
}

void InputTranslator::handle(const SDL_Event& event) {
  // A stamp belongs to the one event that follows it.
  const std::optional<double> stamped = std::exchange(nextEventTime_, std::nullopt);
  const auto seconds = [&stamped](Uint32 milliseconds) {
    return stamped.value_or(milliseconds / 1000.0);
  };
  switch (event.type) {
    case SDL_MOUSEBUTTONDOWN:
      if (event.button.which == SDL_TOUCH_MOUSEID || event.button.button != SDL_BUTTON_LEFT || mouseDown_) {
        return;
      }
      flushMotion();
      mouseDown_ = true;
      send(kMouseTouch, static_cast<int>(TouchPhase::Began), toWindowPoint(event.button.x, event.button.y),
           seconds(event.button.timestamp));
      return;
    case SDL_MOUSEMOTION:
      if (event.motion.which == SDL_TOUCH_MOUSEID || !mouseDown_ || (event.motion.state & SDL_BUTTON_LMASK) == 0) {
        return;
      }
      pendingMotion_[kMouseTouch] = {toWindowPoint(event.motion.x, event.motion.y), seconds(event.motion.timestamp)};
      return;
    case SDL_MOUSEBUTTONUP:
      if (event.button.which == SDL_TOUCH_MOUSEID || event.button.button != SDL_BUTTON_LEFT || !mouseDown_) {
        return;
      }
      flushMotion();
      mouseDown_ = false;
      send(kMouseTouch, static_cast<int>(TouchPhase::Ended), toWindowPoint(event.button.x, event.button.y),
           seconds(event.button.timestamp));
      return;
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
      const Point at = toWindowPoint(event.tfinger.x * pixelSize_.width, event.tfinger.y * pixelSize_.height);
      const double time = seconds(event.tfinger.timestamp);
      const auto identity = static_cast<std::int64_t>(event.tfinger.fingerId);
      if (event.type == SDL_FINGERMOTION) {
        pendingMotion_[identity] = {at, time};
        return;
      }
      flushMotion();
      send(identity, static_cast<int>(event.type == SDL_FINGERDOWN ? TouchPhase::Began : TouchPhase::Ended), at, time);
      return;
    }
    case SDL_MOUSEWHEEL: {
      if (event.wheel.which == SDL_TOUCH_MOUSEID) {
        return;
      }
      flushMotion();
      double x = event.wheel.x;
      double y = event.wheel.y;
      if (event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) {
        x = -x;
        y = -y;
      }
      wheel(toWindowPoint(event.wheel.mouseX, event.wheel.mouseY), x, y, (SDL_GetModState() & KMOD_CTRL) != 0,
            seconds(event.wheel.timestamp));
      return;
    }
    case SDL_TEXTINPUT:
      window_.insertText(event.text.text);
      return;
    case SDL_KEYDOWN:
      switch (event.key.keysym.sym) {
        case SDLK_BACKSPACE:
          window_.deleteBackward();
          return;
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
          window_.pressReturn();
          return;
        case SDLK_TAB:
          window_.pressTab();
          return;
        default:
          return;
      }
    default:
      return;
  }
}

void InputTranslator::wheel(Point at, double notchesX, double notchesY, bool ctrl, double timestamp) {
  notchesX = std::clamp(notchesX, -double(kMaximumNotches), double(kMaximumNotches));
  notchesY = std::clamp(notchesY, -double(kMaximumNotches), double(kMaximumNotches));
  if (notchesX == 0 && notchesY == 0) {
    return;
  }
  const bool vertical = std::fabs(notchesY) >= std::fabs(notchesX);
  if (!ctrl) {
    for (View* view = window_.hitTest(at).get(); view != nullptr; view = view->superview()) {
      auto* scroll = dynamic_cast<ScrollView*>(view);
      if (scroll == nullptr || !scroll->isScrollEnabled() ||
          !(vertical ? scroll->canScrollVertically() : scroll->canScrollHorizontally())) {
        continue;
      }
      // The wheel turned away from the user shows what is above.
      if (vertical) {
        scroll->scrollBy(0, -notchesY * kPointsPerNotch);
      } else {
        scroll->scrollBy(notchesX * kPointsPerNotch, 0);
      }
      return;
    }
  }
  // Two fingers 100 points apart about the pointer, moved apart (or together) at once,
  // timed by the wheel event. A pinch takes its first move as where it starts, so the
  // fingers first move where they are. Each finger moves less than a tap may, so the
  // fingers are cancelled rather than lifted: lifted, they would be a two-finger tap,
  // which zooms the map out whichever way the wheel turned.
  const double notches = vertical ? notchesY : notchesX;
  const double half = kPinchSpread / 2;
  const double scaledHalf = half * std::pow(kPinchPerNotch, notches);
  auto fingers = [&](double time, TouchPhase phase, double spread) {
    TouchInputEvent event;
    event.timestamp = time;
    event.touches.push_back({kPinchTouches, phase, {at.x - spread, at.y}});
    event.touches.push_back({kPinchTouches + 1, phase, {at.x + spread, at.y}});
    send(std::move(event));
  };
  fingers(timestamp, TouchPhase::Began, half);
  fingers(timestamp + 0.001, TouchPhase::Moved, half);
  fingers(timestamp + 0.002, TouchPhase::Moved, scaledHalf);
  fingers(timestamp + 0.003, TouchPhase::Cancelled, scaledHalf);
}

}  // namespace platform
