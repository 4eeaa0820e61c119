#pragma once

#include "platform/ui/toolkit/GestureRecognizer.h"

namespace platform {

// Begins once the touches' centroid has moved 10 points; reports the translation since
// touch-down and the velocity of the last move.
class PanGestureRecognizer : public GestureRecognizer {
 public:
  static constexpr double kHysteresis = 10;

  using GestureRecognizer::GestureRecognizer;
  const char* className() const override { return "PanGestureRecognizer"; }

  std::size_t minimumNumberOfTouches() const { return minimumTouches_; }
  void setMinimumNumberOfTouches(std::size_t touches) { minimumTouches_ = touches > 0 ? touches : 1; }
  std::size_t maximumNumberOfTouches() const { return maximumTouches_; }
  void setMaximumNumberOfTouches(std::size_t touches) { maximumTouches_ = touches > 0 ? touches : 1; }

  // In the bounds coordinates of `view` (window points when null).
  Point translationInView(const View* view) const;
  void setTranslation(Point translation, const View* view);
  // Points per second.
  Point velocityInView(const View* view) const;

 protected:
  void touchesBegan(const TouchSet& touches, const TouchEvent& event) override;
  void touchesMoved(const TouchSet& touches, const TouchEvent& event) override;
  void touchesEnded(const TouchSet& touches, const TouchEvent& event) override;
  void reset() override;

 private:
  Point windowTranslation() const;
  Point fromWindowVector(Point vector, const View* view) const;

  std::size_t minimumTouches_ = 1;
  std::size_t maximumTouches_ = 10;
  bool started_ = false;
  Point start_;
  Point current_;
  Point velocity_;
  double lastTime_ = 0;
};

}  // namespace platform
