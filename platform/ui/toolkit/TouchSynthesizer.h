#pragma once

#include <cstdint>
#include <vector>

#include "platform/ui/Geometry.h"

namespace platform {

class Window;

// Sends made-up gestures to a window through its normal input path, with timestamps it
// sets itself: each gesture starts after the last event the window saw, and taps end
// with enough time passing for recognisers waiting on a second tap to decide.
class TouchSynthesizer {
 public:
  static constexpr double kTapHold = 0.05;
  static constexpr double kBetweenTaps = 0.1;
  static constexpr double kFingerSpread = 20;

  explicit TouchSynthesizer(Window& window);

  double now() const { return time_; }
  // Lets time pass on the window.
  void advance(double seconds);

  // `count` taps of `fingers` fingers (spread 20 points apart across the point).
  void tap(Point at, int fingers = 1, int count = 1);
  void longPress(Point at, double duration);
  // A drag from one point to another in `steps` moves over `duration` seconds.
  void pan(Point from, Point to, int steps = 10, double duration = 0.3, int fingers = 1);
  // Two fingers `startDistance` apart about the centre, moved until their distance has
  // changed by `scale`.
  void pinch(Point center, double startDistance, double scale, int steps = 10, double duration = 0.3);

 private:
  std::vector<Point> fingerPoints(Point at, int fingers) const;
  std::int64_t nextIdentity() { return identity_++; }
  void catchUp();

  Window& window_;
  double time_;
  std::int64_t identity_ = 1 << 20;
};

}  // namespace platform
