/*
 * Builds touch input events for scripted gestures and sends them through the window's normal
 * `sendEvent` path, stamping each event with a gesture clock that the synthesizer keeps itself.
 * Each gesture first catches that clock up to just after the window's last event. It then moves
 * the clock on between events with `pass`, which also hands the elapsed time to the optional
 * pacer. Gestures finish by advancing the window past the tap recogniser's maximum tap interval. A
 * counter gives every finger of every gesture a fresh touch identity.
 */
#include "platform/ui/toolkit/TouchSynthesizer.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/ui/toolkit/TapGestureRecognizer.h"
#include "platform/ui/toolkit/Touch.h"
#include "platform/ui/toolkit/Window.h"

namespace platform {

namespace {

// Pairs `ids[i]` with `points[i]`, with every touch in the same phase, so `points` must be at
// least as long as `ids`.
TouchInputEvent eventOf(double time, const std::vector<std::int64_t>& ids,
                        const std::vector<Point>& points, TouchPhase phase) {
  TouchInputEvent event;
  event.timestamp = time;
  for (std::size_t index = 0; index < ids.size(); ++index) {
    event.touches.push_back({ids[index], phase, points[index]});
  }
  return event;
}

}  // namespace

// The clock starts one second after the window's last event, so the first gesture never lands
// before input the window has already seen.
TouchSynthesizer::TouchSynthesizer(Window& window)
    : window_(window), time_(window.lastEventTime() + 1) {}

// Moves the clock to 0.01 past the window's last event. If the clock is already later, `pass`
// clamps the negative amount to zero. For example, with a last event at 5.0 and `time_` at 4.2,
// 0.81 passes and the clock reads 5.01.
void TouchSynthesizer::catchUp() {
  pass(window_.lastEventTime() + 0.01 - time_);
}

// The clamp keeps the clock from running backwards, and the pacer is only called when time really
// passes.
void TouchSynthesizer::pass(double seconds) {
  seconds = std::max(0.0, seconds);
  time_ += seconds;
  if (pacer_ && seconds > 0) {
    pacer_(seconds);
  }
}

// Catching up first makes the advance start after any event the window saw, and only then is the
// window told that time has reached the new clock.
void TouchSynthesizer::advance(double seconds) {
  catchUp();
  pass(seconds);
  window_.advanceTime(time_);
}

// Lays the fingers out in a horizontal row centred on `at`, `kFingerSpread` apart. Three fingers
// at x = 100 land at 80, 100 and 120; two fingers land at 90 and 110.
std::vector<Point> TouchSynthesizer::fingerPoints(Point at, int fingers) const {
  std::vector<Point> points;
  for (int finger = 0; finger < fingers; ++finger) {
    points.push_back({at.x + (finger - (fingers - 1) / 2.0) * kFingerSpread, at.y});
  }
  return points;
}

void TouchSynthesizer::tap(Point at, int fingers, int count) {
  catchUp();
  fingers = std::max(1, fingers);
  const auto points = fingerPoints(at, fingers);
  // A count below one still taps once. Each tap gets new identities for its fingers but reuses the
  // same points.
  for (int tapIndex = 0; tapIndex < std::max(1, count); ++tapIndex) {
    std::vector<std::int64_t> ids;
    for (int finger = 0; finger < fingers; ++finger) {
      ids.push_back(nextIdentity());
    }
    window_.sendEvent(eventOf(time_, ids, points, TouchPhase::Began));
    pass(kTapHold);
    window_.sendEvent(eventOf(time_, ids, points, TouchPhase::Ended));
    pass(kBetweenTaps);
  }
  // Waiting past the maximum tap interval lets a recogniser that is waiting for a further tap
  // decide before the next gesture starts.
  advance(TapGestureRecognizer::kMaximumTapInterval + 0.05);
}

void TouchSynthesizer::longPress(Point at, double duration) {
  catchUp();
  const std::vector<std::int64_t> ids{nextIdentity()};
  const std::vector<Point> points{at};
  window_.sendEvent(eventOf(time_, ids, points, TouchPhase::Began));
  pass(duration);
  window_.sendEvent(eventOf(time_, ids, points, TouchPhase::Ended));
  advance(TapGestureRecognizer::kMaximumTapInterval + 0.05);
}

// With `steps` = 10 and `duration` = 0.3, moves come 0.03 s apart. `t` reaches 1 on the last step,
// so the last move lands exactly on `to`, where the fingers are then held for `hold` seconds
// before lifting.
void TouchSynthesizer::pan(Point from, Point to, int steps, double duration, int fingers,
                           double hold) {
  catchUp();
  steps = std::max(1, steps);
  fingers = std::max(1, fingers);
  std::vector<std::int64_t> ids;
  for (int finger = 0; finger < fingers; ++finger) {
    ids.push_back(nextIdentity());
  }
  window_.sendEvent(eventOf(time_, ids, fingerPoints(from, fingers), TouchPhase::Began));
  for (int step = 1; step <= steps; ++step) {
    const double t = static_cast<double>(step) / steps;
    pass(duration / steps);
    const Point at{from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t};
    window_.sendEvent(eventOf(time_, ids, fingerPoints(at, fingers), TouchPhase::Moved));
  }
  pass(hold);
  window_.sendEvent(eventOf(time_, ids, fingerPoints(to, fingers), TouchPhase::Ended));
  advance(TapGestureRecognizer::kMaximumTapInterval + 0.05);
}

// The finger distance grows linearly from `startDistance` to `startDistance * scale`. With 100, 2
// and 10 steps, step 5 puts the fingers 150 apart.
void TouchSynthesizer::pinch(Point center, double startDistance, double scale, int steps,
                             double duration) {
  catchUp();
  steps = std::max(1, steps);
  const std::vector<std::int64_t> ids{nextIdentity(), nextIdentity()};
  auto pointsAt = [&](double distance) {
    return std::vector<Point>{{center.x - distance / 2, center.y},
                              {center.x + distance / 2, center.y}};
  };
  window_.sendEvent(eventOf(time_, ids, pointsAt(startDistance), TouchPhase::Began));
  for (int step = 1; step <= steps; ++step) {
    const double t = static_cast<double>(step) / steps;
    pass(duration / steps);
    window_.sendEvent(
        eventOf(time_, ids, pointsAt(startDistance * (1 + (scale - 1) * t)), TouchPhase::Moved));
  }
  pass(kLiftDelay);
  window_.sendEvent(eventOf(time_, ids, pointsAt(startDistance * scale), TouchPhase::Ended));
  advance(TapGestureRecognizer::kMaximumTapInterval + 0.05);
}

// Sends `steps` moves and then an Ended one step past `to`, all `duration / steps` apart, so the
// lift itself still carries the motion. From x = 0 to 100 in 5 steps, the moves land at 20 through
// 100 and the lift at 120.
void TouchSynthesizer::fling(Point from, Point to, int steps, double duration) {
  catchUp();
  steps = std::max(1, steps);
  const std::vector<std::int64_t> ids{nextIdentity()};
  const Point step{(to.x - from.x) / steps, (to.y - from.y) / steps};
  window_.sendEvent(eventOf(time_, ids, {from}, TouchPhase::Began));
  for (int index = 1; index <= steps + 1; ++index) {
    pass(duration / steps);
    const Point at{from.x + step.x * index, from.y + step.y * index};
    window_.sendEvent(
        eventOf(time_, ids, {at}, index <= steps ? TouchPhase::Moved : TouchPhase::Ended));
  }
  advance(TapGestureRecognizer::kMaximumTapInterval + 0.05);
}

// An empty path sends nothing and lets no time pass.
void TouchSynthesizer::twoFingerPaths(const std::vector<Point>& first,
                                      const std::vector<Point>& second, double duration,
                                      double hold) {
  if (first.empty() || second.empty()) {
    return;
  }
  catchUp();
  // The longer path sets the number of moves, and `pointsAt` clamps each index to its own path's
  // last point. The move at index 0 repeats the touch-down points.
  const std::size_t moves = std::max(first.size(), second.size());
  const std::vector<std::int64_t> ids{nextIdentity(), nextIdentity()};
  auto pointsAt = [&](std::size_t index) {
    return std::vector<Point>{first[std::min(index, first.size() - 1)],
                              second[std::min(index, second.size() - 1)]};
  };
  window_.sendEvent(eventOf(time_, ids, pointsAt(0), TouchPhase::Began));
  for (std::size_t index = 0; index < moves; ++index) {
    pass(duration / static_cast<double>(moves));
    window_.sendEvent(eventOf(time_, ids, pointsAt(index), TouchPhase::Moved));
  }
  pass(hold);
  window_.sendEvent(eventOf(time_, ids, pointsAt(moves - 1), TouchPhase::Ended));
  advance(TapGestureRecognizer::kMaximumTapInterval + 0.05);
}

// A single move takes `t` = 1, so it uses `endDistance`. Each finger sits half the current
// distance from `center`, on opposite sides along the angle. With `startDistance` 100 and 0
// degrees, the first points are `center.x` ∓ 50.
void TouchSynthesizer::twoFingerTurn(Point center, double startDistance, double endDistance,
                                     double startDegrees, double degreesPerMove, int moves,
                                     double duration, double hold) {
  moves = std::max(1, moves);
  std::vector<Point> first;
  std::vector<Point> second;
  for (int index = 0; index < moves; ++index) {
    const double t = moves > 1 ? static_cast<double>(index) / (moves - 1) : 1.0;
    const double half = (startDistance + (endDistance - startDistance) * t) / 2;
    const double radians = (startDegrees + degreesPerMove * index) * std::numbers::pi / 180;
    const Point offset{half * std::cos(radians), half * std::sin(radians)};
    first.push_back({center.x - offset.x, center.y - offset.y});
    second.push_back({center.x + offset.x, center.y + offset.y});
  }
  twoFingerPaths(first, second, duration, hold);
}

}  // namespace platform
