#pragma once

#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "platform/ui/toolkit/Touch.h"

namespace platform {

class GestureRecognizer;
class Window;

// Turns a window's raw touch input into touches on views. A touch is hit-tested once, at
// touch-down, and stays with that view; the recognisers of the view and of its ancestors
// see every change first. Once one of them recognises, those that may not recognise with
// it fail and, unless told otherwise, the views' touches are cancelled. Input that makes
// no sense (non-finite points, a touch that moves or ends without having begun, a second
// touch-down of a finger that is down) is dropped.
class TouchDispatcher {
 public:
  static constexpr double kTapCountInterval = 0.35;
  static constexpr double kTapCountDistance = 10;

  explicit TouchDispatcher(Window& window) : window_(window) {}

  void send(const TouchInputEvent& input);
  // Time reached `timestamp` without input: recognisers waiting on time decide.
  void advanceTime(double timestamp);
  // Every touch down is cancelled, towards recognisers and views alike.
  void cancelAll(double timestamp);

  std::size_t activeTouchCount() const { return touches_.size(); }
  // True while a recogniser waits for time to pass (a tap waiting for a second tap, a
  // press not yet long enough).
  bool isWaitingForTime() const;

 private:
  struct DelayedDelivery {
    std::shared_ptr<Touch> touch;
    TouchPhase phase;
  };

  std::shared_ptr<Touch> find(std::int64_t identity) const;
  std::shared_ptr<Touch> begin(const TouchInput& input, double timestamp);
  void dropDetachedRecognizers();
  void deliverToRecognizers(const std::vector<std::shared_ptr<Touch>>& changed, const TouchEvent& event);
  void settle();
  void deliverToViews(const std::vector<std::shared_ptr<Touch>>& changed, const TouchEvent& event);
  void flushDelayed(const TouchEvent& event);
  void finishSequence(double timestamp);
  void timePassed(double timestamp);

  // What the recognisers of a touch let its view have now.
  enum class ViewAccess { Deliver, Delay, Cancel };
  ViewAccess accessFor(const Touch& touch, TouchPhase phase) const;
  static void deliver(const std::vector<std::pair<std::shared_ptr<Touch>, TouchPhase>>& batch,
                      const TouchEvent& event);

  Window& window_;
  std::vector<std::shared_ptr<Touch>> touches_;
  std::vector<std::shared_ptr<GestureRecognizer>> recognizers_;
  std::vector<DelayedDelivery> delayed_;
  double lastTapEnd_ = -std::numeric_limits<double>::infinity();
  Point lastTapLocation_;
  int lastTapCount_ = 0;
  double now_ = 0;
};

}  // namespace platform
