#include "platform/ui/toolkit/TouchSynthesizer.h"

#include <algorithm>

#include "platform/ui/toolkit/TapGestureRecognizer.h"
#include "platform/ui/toolkit/Touch.h"
#include "platform/ui/toolkit/Window.h"

namespace platform {

namespace {

TouchInputEvent eventOf(double time, const std::vector<std::int64_t>& ids, const std::vector<Point>& points,
                        TouchPhase phase) {
  TouchInputEvent event;
  event.timestamp = time;
  for (std::size_t index = 0; index < ids.size(); ++index) {
    event.touches.push_back({ids[index], phase, points[index]});
  }
  return event;
}

}  // namespace

TouchSynthesizer::TouchSynthesizer(Window& window) : window_(window), time_(window.lastEventTime() + 1) {}

void TouchSynthesizer::catchUp() {
  time_ = std::max(time_, window_.lastEventTime() + 0.01);
}

void TouchSynthesizer::advance(double seconds) {
  catchUp();
  time_ += std::max(0.0, seconds);
  window_.advanceTime(time_);
}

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
  for (int tapIndex = 0; tapIndex < std::max(1, count); ++tapIndex) {
    std::vector<std::int64_t> ids;
    for (int finger = 0; finger < fingers; ++finger) {
      ids.push_back(nextIdentity());
    }
    window_.sendEvent(eventOf(time_, ids, points, TouchPhase::Began));
    time_ += kTapHold;
    window_.sendEvent(eventOf(time_, ids, points, TouchPhase::Ended));
    time_ += kBetweenTaps;
  }
  advance(TapGestureRecognizer::kMaximumTapInterval + 0.05);
}

void TouchSynthesizer::longPress(Point at, double duration) {
  catchUp();
  const std::vector<std::int64_t> ids{nextIdentity()};
  const std::vector<Point> points{at};
  window_.sendEvent(eventOf(time_, ids, points, TouchPhase::Began));
  time_ += std::max(0.0, duration);
  window_.sendEvent(eventOf(time_, ids, points, TouchPhase::Ended));
  advance(TapGestureRecognizer::kMaximumTapInterval + 0.05);
}

void TouchSynthesizer::pan(Point from, Point to, int steps, double duration, int fingers) {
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
    time_ += duration / steps;
    const Point at{from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t};
    window_.sendEvent(eventOf(time_, ids, fingerPoints(at, fingers), TouchPhase::Moved));
  }
  time_ += 0.01;
  window_.sendEvent(eventOf(time_, ids, fingerPoints(to, fingers), TouchPhase::Ended));
  advance(TapGestureRecognizer::kMaximumTapInterval + 0.05);
}

void TouchSynthesizer::pinch(Point center, double startDistance, double scale, int steps, double duration) {
  catchUp();
  steps = std::max(1, steps);
  const std::vector<std::int64_t> ids{nextIdentity(), nextIdentity()};
  auto pointsAt = [&](double distance) {
    return std::vector<Point>{{center.x - distance / 2, center.y}, {center.x + distance / 2, center.y}};
  };
  window_.sendEvent(eventOf(time_, ids, pointsAt(startDistance), TouchPhase::Began));
  for (int step = 1; step <= steps; ++step) {
    const double t = static_cast<double>(step) / steps;
    time_ += duration / steps;
    window_.sendEvent(eventOf(time_, ids, pointsAt(startDistance * (1 + (scale - 1) * t)), TouchPhase::Moved));
  }
  time_ += 0.01;
  window_.sendEvent(eventOf(time_, ids, pointsAt(startDistance * scale), TouchPhase::Ended));
  advance(TapGestureRecognizer::kMaximumTapInterval + 0.05);
}

}  // namespace platform
