#pragma once

#include <cstdint>
#include <functional>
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
  static constexpr double kLiftDelay = 0.01;

  explicit TouchSynthesizer(Window& window);

  double now() const { return time_; }
  // Lets time pass on the window.
  void advance(double seconds);
  // Called with the seconds that pass between two events of a gesture, so that a caller
  // whose receivers read a real clock (a fling's speed) can let that time really pass,
  // pumping its main loop meanwhile. Without one, time passes only in the timestamps.
  void setPacer(std::function<void(double seconds)> pacer) { pacer_ = std::move(pacer); }

  // `count` taps of `fingers` fingers (spread 20 points apart across the point).
  void tap(Point at, int fingers = 1, int count = 1);
  void longPress(Point at, double duration);
  // A drag from one point to another in `steps` moves over `duration` seconds, held still
  // for `hold` seconds before the lift.
  void pan(Point from, Point to, int steps = 10, double duration = 0.3, int fingers = 1,
           double hold = kLiftDelay);
  // A drag that lifts while still moving: the finger leaves one move's time after the
  // last move, one move further on, as a flicking finger does.
  void fling(Point from, Point to, int steps = 5, double duration = 0.08);
  // Two fingers `startDistance` apart about the centre, moved until their distance has
  // changed by `scale`.
  void pinch(Point center, double startDistance, double scale, int steps = 10,
             double duration = 0.3);
  // Two fingers along their own paths: they go down at the first point of each path and
  // make one move per point, the first at those same points, over `duration` seconds;
  // then they are held `hold` seconds and lift at the last points. A shorter path holds
  // its last point while the other goes on.
  void twoFingerPaths(const std::vector<Point>& first, const std::vector<Point>& second,
                      double duration = 0.3, double hold = kLiftDelay);
  // Two fingers on opposite sides of `center` in `moves` moves: the first at
  // `startDistance` apart on a line at `startDegrees` (0 = horizontal), each later one
  // turned `degreesPerMove` further (clockwise on the screen for positive degrees), the
  // distance changing evenly to `endDistance` at the last. A turn keeps the distance, a
  // pinch keeps the angle, a pinch with turn changes both.
  void twoFingerTurn(Point center, double startDistance, double endDistance, double startDegrees,
                     double degreesPerMove, int moves, double duration = 0.3,
                     double hold = kLiftDelay);

 private:
  std::vector<Point> fingerPoints(Point at, int fingers) const;
  std::int64_t nextIdentity() { return identity_++; }
  void catchUp();
  // Moves the gesture clock on, letting the pacer take the time.
  void pass(double seconds);

  Window& window_;
  double time_;
  std::int64_t identity_ = 1 << 20;
  std::function<void(double)> pacer_;
};

}  // namespace platform
