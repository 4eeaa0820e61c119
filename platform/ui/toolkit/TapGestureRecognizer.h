#pragma once

#include <map>

#include "platform/ui/toolkit/GestureRecognizer.h"

namespace platform {

// Recognises when the required number of fingers has lifted the required number of times,
// each tap moving less than 10 points, its fingers down at most 0.5 s, and following the
// last within 0.35 s.
class TapGestureRecognizer : public GestureRecognizer {
 public:
  static constexpr double kMaximumTapInterval = 0.35;
  static constexpr double kAllowableMovement = 10;
  // Fingers held as long as a default long press are pressing, not tapping.
  static constexpr double kMaximumTapDuration = 0.5;

  using GestureRecognizer::GestureRecognizer;
  const char* className() const override { return "TapGestureRecognizer"; }

  int numberOfTapsRequired() const { return tapsRequired_; }
  void setNumberOfTapsRequired(int taps) { tapsRequired_ = taps > 0 ? taps : 1; }
  int numberOfTouchesRequired() const { return touchesRequired_; }
  void setNumberOfTouchesRequired(int touches) { touchesRequired_ = touches > 0 ? touches : 1; }

 protected:
  void touchesBegan(const TouchSet& touches, const TouchEvent& event) override;
  void touchesMoved(const TouchSet& touches, const TouchEvent& event) override;
  void touchesEnded(const TouchSet& touches, const TouchEvent& event) override;
  void timePassed(double timestamp) override;
  void reset() override;

 private:
  int tapsRequired_ = 1;
  int touchesRequired_ = 1;
  int tapsSeen_ = 0;
  int touchesThisTap_ = 0;
  double lastLiftAt_ = 0;
  double tapDownAt_ = 0;
  std::map<std::int64_t, Point> starts_;
};

}  // namespace platform
