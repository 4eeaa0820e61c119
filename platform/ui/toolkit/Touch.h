#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/ui/Geometry.h"

namespace platform {

class GestureRecognizer;
class View;
class Window;

enum class TouchPhase { Began, Moved, Stationary, Ended, Cancelled };

// One finger (or the mouse) from touch-down to lift-off. The touch stays with the view it
// began on; its locations are kept in window points. Times are the event timestamps in
// seconds; nothing here reads a clock.
class Touch {
 public:
  Touch(std::int64_t identity, Window* window, Point location, double timestamp, int tapCount);

  std::int64_t identity() const { return identity_; }
  TouchPhase phase() const { return phase_; }
  Point locationInWindow() const { return location_; }
  Point previousLocationInWindow() const { return previousLocation_; }
  // In the bounds coordinates of `view` (the window's when null).
  Point locationInView(const View* view) const;
  Point previousLocationInView(const View* view) const;
  // 1 for a single tap, 2 when it began soon after and close to the previous one, ...
  int tapCount() const { return tapCount_; }
  double timestamp() const { return timestamp_; }
  double beganAt() const { return beganAt_; }
  Window* window() const { return window_; }
  // The view the touch began on, while it exists.
  std::shared_ptr<View> view() const { return view_.lock(); }
  const std::vector<std::weak_ptr<GestureRecognizer>>& gestureRecognizers() const { return recognizers_; }

 private:
  friend class TouchDispatcher;

  std::int64_t identity_;
  Window* window_;
  TouchPhase phase_ = TouchPhase::Began;
  Point location_;
  Point previousLocation_;
  int tapCount_;
  double timestamp_;
  double beganAt_;
  std::weak_ptr<View> view_;
  std::vector<std::weak_ptr<GestureRecognizer>> recognizers_;
  // Delivery state towards the view.
  bool deliveredBegan_ = false;
  bool cancelledForView_ = false;
  bool ignoredByView_ = false;
};

// The touches of one input event: those that changed and those held still.
class TouchEvent {
 public:
  TouchEvent(double timestamp, std::vector<std::shared_ptr<Touch>> touches)
      : timestamp_(timestamp), touches_(std::move(touches)) {}

  double timestamp() const { return timestamp_; }
  const std::vector<std::shared_ptr<Touch>>& allTouches() const { return touches_; }
  std::vector<std::shared_ptr<Touch>> touchesForView(const View* view) const;

 private:
  double timestamp_;
  std::vector<std::shared_ptr<Touch>> touches_;
};

// A raw touch as a host reports it: the finger's identity, its phase and its location in
// window points.
struct TouchInput {
  std::int64_t identity = 0;
  TouchPhase phase = TouchPhase::Began;
  Point location;
};

// A raw input event; a host sends one per change of the fingers. An event without touches
// only tells that time has passed.
struct TouchInputEvent {
  double timestamp = 0;
  std::vector<TouchInput> touches;
};

}  // namespace platform
