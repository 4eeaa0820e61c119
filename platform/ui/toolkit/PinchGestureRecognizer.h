#pragma once

#include "platform/ui/toolkit/GestureRecognizer.h"

namespace platform {

// Two fingers: begins once their distance changed by 5 points, reports the scale against
// the distance at the start and its rate per second.
class PinchGestureRecognizer : public GestureRecognizer {
 public:
  static constexpr double kHysteresis = 5;

  using GestureRecognizer::GestureRecognizer;
  const char* className() const override { return "PinchGestureRecognizer"; }

  double scale() const { return scale_; }
  void setScale(double scale) { scale_ = scale; baseScale_ = scale / (distance_ / startDistance_); }
  double velocity() const { return velocity_; }

 protected:
  void touchesBegan(const TouchSet& touches, const TouchEvent& event) override;
  void touchesMoved(const TouchSet& touches, const TouchEvent& event) override;
  void touchesEnded(const TouchSet& touches, const TouchEvent& event) override;
  void reset() override;

 private:
  double fingerDistance() const;

  double startDistance_ = 1;
  double distance_ = 1;
  double scale_ = 1;
  double baseScale_ = 1;
  double velocity_ = 0;
  double lastTime_ = 0;
};

}  // namespace platform
