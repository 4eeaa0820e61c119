#pragma once

#include "platform/ui/toolkit/GestureRecognizer.h"

namespace platform {

// Begins with the first event at least the minimum duration after touch-down while the
// finger has moved less than 10 points; changes with the moves and ends at lift-off.
class LongPressGestureRecognizer : public GestureRecognizer {
 public:
  static constexpr double kAllowableMovement = 10;

  using GestureRecognizer::GestureRecognizer;
  const char* className() const override { return "LongPressGestureRecognizer"; }

  double minimumPressDuration() const { return minimumDuration_; }
  void setMinimumPressDuration(double seconds) { minimumDuration_ = seconds >= 0 ? seconds : 0; }

 protected:
  void touchesBegan(const TouchSet& touches, const TouchEvent& event) override;
  void touchesMoved(const TouchSet& touches, const TouchEvent& event) override;
  void touchesEnded(const TouchSet& touches, const TouchEvent& event) override;
  void timePassed(double timestamp) override;
  void reset() override;

 private:
  // Timestamps are sums of seconds; a hair's breadth of rounding must not decide.
  bool heldLongEnough(double timestamp) const { return timestamp - downAt_ >= minimumDuration_ - 1e-9; }

  double minimumDuration_ = 0.5;
  double downAt_ = 0;
  Point start_;
  bool down_ = false;
};

}  // namespace platform
