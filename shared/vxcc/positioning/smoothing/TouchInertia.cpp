/*
 * Turns pan, pinch and rotation gestures into inertia on the view smoother. Begin and move phases
 * record at most two samples per track (older, newer); the end phase derives a speed from them,
 * blends it with a short history of earlier fling speeds, and either starts the smoother's inertia
 * or reports the channel finished through the animations-finished callback. The zoom track also
 * keeps a window of recent step directions that can override the final step's sign. One lock
 * guards the tracks; the view source and the smoother are called outside it, and dropStaleSamples,
 * run every animation tick, empties tracks left idle.
 */
#include "shared/vxcc/positioning/smoothing/TouchInertia.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "shared/vxcc/base/callbacks/VXCallbackRegistry.h"
#include "shared/vxcc/base/callbacks/VXCallbackTypes.h"
#include "shared/vxcc/base/threads/UptimeClock.h"

namespace {

// Fling speeds blended into the next one come from at most the last three pushed.
constexpr std::size_t kSpeedHistoryLength = 3;
// The zoom direction window holds ten signs and is consulted only once it holds five.
constexpr std::size_t kZoomDirectionLength = 10;
constexpr std::size_t kZoomDirectionQuorum = 5;
// Value samples closer than this to the older one count as the same place.
constexpr float kEqualValueTolerance = 0.1f;
// Pinches are not followed beyond this zoom level.
constexpr float kHighestPinchZoom = 18.9f;
// A viewport of this many pixels has screen scale 1.
constexpr float kReferenceScreenPixels = 245760.0f;
// A track whose newest sample is older than this many seconds is emptied.
constexpr float kStaleSampleSeconds = 2.0f;
constexpr float kMicrosPerSecondSingle = 1000000.0f;
constexpr double kMicrosPerSecond = 1000000.0;

int signOf(float value) {
  return value > 0.0f ? 1 : (value < 0.0f ? -1 : 0);
}

// Callers only pass a non-empty history.
float meanOf(const std::deque<float>& speeds) {
  return std::accumulate(speeds.begin(), speeds.end(), 0.0f) / static_cast<float>(speeds.size());
}

}  // namespace

// Rotation and zoom get fixed speed bounds; the pan bounds follow the viewport size.
TouchInertia::TouchInertia(ViewSmoother& smoother, ViewSource view, Clock clock)
    : smoother_(smoother),
      view_(std::move(view)),
      clock_(clock ? std::move(clock) : uptimeMicroseconds),
      startTime_(clock_()) {
  rotation_.kind = ViewSmoother::kChannelRotation;
  rotation_.minSpeed = 1.0f;
  rotation_.maxSpeed = 10.0f;
  zoom_.kind = ViewSmoother::kChannelZoom;
  zoom_.minSpeed = 0.01f;
  zoom_.maxSpeed = 0.1f;
  updateScreenScale();
}

// Example: a 640 by 384 viewport has 245760 pixels, scale 1, so pan speeds run from 2 to 80; any
// scale above 1.5 is held at 3 and 120.
void TouchInertia::updateScreenScale() {
  const VXViewState view = view_();
  const float scale = static_cast<float>(view.viewportWidth) *
                      static_cast<float>(view.viewportHeight) / kReferenceScreenPixels;
  std::lock_guard guard(lock_);
  if (scale > 1.5f) {
    position_.minSpeed = 3.0f;
    position_.maxSpeed = 120.0f;
  } else {
    position_.minSpeed = 2.0f * scale;
    position_.maxSpeed = 80.0f * scale;
  }
}

// A kind that is none of the three channels is ignored.
void TouchInertia::setInitialSpeedFactor(int kind, float factor) {
  std::lock_guard guard(lock_);
  if (kind == ViewSmoother::kChannelPosition) {
    position_.speedFactor = factor;
  } else if (ValueTrack* track = valueTrackLocked(kind)) {
    track->speedFactor = factor;
  }
}

TouchInertia::ValueTrack* TouchInertia::valueTrackLocked(int kind) {
  if (kind == ViewSmoother::kChannelZoom) {
    return &zoom_;
  }
  if (kind == ViewSmoother::kChannelRotation) {
    return &rotation_;
  }
  return nullptr;
}

void TouchInertia::forgetOldSpeedsLocked(SpeedHistory& history) {
  // Runs only when a gesture begins, so speeds from a gesture long past do not feed the new one.
  if (!history.speeds.empty() && now() - history.lastPush > kSpeedMemoryMicros) {
    history.speeds.clear();
  }
}

// The first two samples fill the track; after that a sample at exactly the older point only
// refreshes the older time, and any other shifts newer into older.
void TouchInertia::addPositionSampleLocked(int x, int y) {
  const int64_t time = now();
  PositionTrack& track = position_;
  if (track.count < 2) {
    track.samples[track.count] = {x, y, time};
    ++track.count;
    return;
  }
  const double dx = static_cast<double>(x) - track.samples[0].x;
  const double dy = static_cast<double>(y) - track.samples[0].y;
  if (static_cast<int64_t>(std::sqrt(dx * dx + dy * dy)) == 0) {
    track.samples[0].time = time;
    return;
  }
  track.samples[0] = track.samples[1];
  track.samples[1] = {x, y, time};
}

// Same shifting as the pan track, with the 0.1 tolerance in place of an exact match.
void TouchInertia::addValueSampleLocked(ValueTrack& track, float value) {
  const int64_t time = now();
  if (track.count < 2) {
    track.samples[track.count] = {value, time};
    ++track.count;
  } else if (std::fabs(value - track.samples[0].value) < kEqualValueTolerance) {
    track.samples[0].time = time;
  } else {
    track.samples[0] = track.samples[1];
    track.samples[1] = {value, time};
  }
  // Each zoom sample pushes the sign of newer minus older, dropping the oldest sign beyond ten.
  if (track.kind == ViewSmoother::kChannelZoom) {
    const float newer = track.count == 2 ? track.samples[1].value : 0.0f;
    if (zoomDirections_.size() >= kZoomDirectionLength) {
      zoomDirections_.pop_front();
    }
    zoomDirections_.push_back(signOf(newer - track.samples[0].value));
  }
}

// Speeds above maxSpeed are capped at three times it and pulled hard towards it and the history:
// with maxSpeed 80 and no history, 300 becomes 240 and then 24 + 16 = 40. Lower speeds are 70
// percent new, 30 percent history. Only speeds reaching minimumForPush join the history.
float TouchInertia::smoothSpeedLocked(SpeedHistory& history, float maxSpeed, float minimumForPush,
                                      float v) {
  if (v > maxSpeed) {
    v = std::min(v, 3.0f * maxSpeed);
    v = history.speeds.empty() ? 0.1f * v + 0.2f * maxSpeed
                               : 0.1f * v + 0.15f * maxSpeed + 0.65f * meanOf(history.speeds);
  } else if (!history.speeds.empty()) {
    v = 0.7f * v + 0.3f * meanOf(history.speeds);
  }
  if (v >= minimumForPush) {
    if (history.speeds.size() >= kSpeedHistoryLength) {
      history.speeds.pop_front();
    }
    history.speeds.push_back(v);
    history.lastPush = now();
  }
  return v;
}

void TouchInertia::notifyPositionTouch(int x, int y, int phase) {
  switch (phase) {
    // A new pan drops any samples left from the previous one before recording the first.
    case kPhaseBegan: {
      std::lock_guard guard(lock_);
      position_.count = 0;
      forgetOldSpeedsLocked(position_.history);
      addPositionSampleLocked(x, y);
      break;
    }
    case kPhaseMoved: {
      std::lock_guard guard(lock_);
      addPositionSampleLocked(x, y);
      break;
    }
    case kPhaseEnded:
      // endPan takes the lock itself and calls the smoother, so it runs without it here.
      endPan(x, y);
      break;
    default:
      break;
  }
}

void TouchInertia::notifyTargetTouch(int kind, float value, int phase) {
  if (phase == kPhaseEnded) {
    // The track points at a member, so it stays valid after the lock is released; endTargetGesture
    // locks again.
    std::unique_lock guard(lock_);
    ValueTrack* track = valueTrackLocked(kind);
    guard.unlock();
    if (track != nullptr) {
      endTargetGesture(*track);
    }
    return;
  }
  // A value that is not a number could only poison the speed and the direction.
  if ((phase != kPhaseBegan && phase != kPhaseMoved) || !std::isfinite(value)) {
    return;
  }
  // The view is read before the lock is taken.
  const float zoom = kind == ViewSmoother::kChannelZoom ? view_().zoom : 0.0f;
  std::lock_guard guard(lock_);
  ValueTrack* track = valueTrackLocked(kind);
  if (track == nullptr) {
    return;
  }
  // Pinch samples are ignored while the shown zoom is above 18.9.
  if (kind == ViewSmoother::kChannelZoom && zoom > kHighestPinchZoom) {
    return;
  }
  if (phase == kPhaseBegan) {
    forgetOldSpeedsLocked(track->history);
  }
  addValueSampleLocked(*track, value);
}

void TouchInertia::reportFinished(int channel) {
  VXCallbackRegistry::instance().invoke<VXAnimationsFinishedCallback>(kAnimationsFinishedSlot,
                                                                      channel, true);
}

void TouchInertia::endPan(int x, int y) {
  // The pan animation's current speed is read before the lock is taken.
  const float current = smoother_.getAnimationVelocity(ViewSmoother::kChannelPosition);
  const VXViewState view = view_();
  PositionSample older;
  PositionSample newer;
  float v = 0.0f;
  float minimum = 0.0f;
  {
    std::unique_lock guard(lock_);
    // While a pan inertia already runs, a single sample is paired with the lift point so the fling
    // can still go on.
    if (current > 0.0f && position_.count < 2) {
      addPositionSampleLocked(x, y);
    }
    if (position_.count < 2) {
      position_.count = 0;
      guard.unlock();
      reportFinished(ViewSmoother::kChannelPosition);
      return;
    }
    older = position_.samples[0];
    newer = position_.samples[1];
    // The two samples tell how fast the finger went, not how fast it goes when it lifts: one
    // that stayed on the spot of its last move for a while has stopped, and flings nothing.
    const double stillX = static_cast<double>(x) - newer.x;
    const double stillY = static_cast<double>(y) - newer.y;
    if (static_cast<int64_t>(std::sqrt(stillX * stillX + stillY * stillY)) == 0 &&
        now() - newer.time > kLongestStillBeforeFlingMicros) {
      position_.count = 0;
      guard.unlock();
      reportFinished(ViewSmoother::kChannelPosition);
      return;
    }
    // Microseconds between the two samples; the millisecond count below is truncated.
    const int64_t dt = newer.time - older.time;
    const int64_t milliseconds = dt / 1000;
    // Released right after the last move: a tap-like end, not a fling.
    if (milliseconds <= 3) {
      guard.unlock();
      reportFinished(ViewSmoother::kChannelPosition);
      return;
    }
    minimum = position_.minSpeed;
    float factor = position_.speedFactor;
    // Below zoom 4 the minimum halves and the factor grows by 15, so the same finger speed gives a
    // slower fling.
    if (view.zoom < 4.0f) {
      minimum = position_.minSpeed * 0.5f;
      factor = position_.speedFactor + 15.0f;
    }
    const double dx = static_cast<double>(newer.x) - older.x;
    const double dy = static_cast<double>(newer.y) - older.y;
    const auto distance = static_cast<float>(static_cast<int64_t>(std::sqrt(dx * dx + dy * dy)));
    // Pixels per second divided by the factor: 50 pixels in 20000 microseconds with factor 1 gives
    // 2500.
    v = distance / (factor * static_cast<float>(dt) / static_cast<float>(kMicrosPerSecond));
    if (v > minimum) {
      // Both cuts apply to gaps up to 9 ms, leaving an eighth; gaps of 10 to 19 ms keep a half.
      if (milliseconds <= 9) {
        v *= 0.25f;
      }
      if (milliseconds <= 19) {
        v *= 0.5f;
      }
    }
    // A speed still over the maximum after a short gap is divided by 5 when over five times the
    // maximum, by 2 otherwise.
    if (v > position_.maxSpeed && milliseconds <= 19) {
      v /= v > 5.0f * position_.maxSpeed ? 5.0f : 2.0f;
    }
    v = smoothSpeedLocked(position_.history, position_.maxSpeed, minimum, v);
    position_.count = 0;
  }

  double olderX = 0.0;
  double olderY = 0.0;
  double newerX = 0.0;
  double newerY = 0.0;
  double originX = 0.0;
  double originY = 0.0;
  double reachX = 0.0;
  double reachY = 0.0;
  // The speed in pixels becomes a Mercator speed as the distance between the screen origin and the
  // point (v, v); the direction runs from the newer sample's Mercator point to the older one's.
  const int is3D = view.view3D;
  const bool converted = view.screenToMercator(older.x, older.y, is3D, olderX, olderY) != 0 &&
                         view.screenToMercator(newer.x, newer.y, is3D, newerX, newerY) != 0 &&
                         view.screenToMercator(0, 0, is3D, originX, originY) != 0 &&
                         view.screenToMercator(v, v, is3D, reachX, reachY) != 0;
  if (converted && std::isfinite(v)) {
    const auto mercatorSpeed = static_cast<float>(std::hypot(reachX - originX, reachY - originY));
    // A fling slower than the running inertia keeps the running speed in the new direction;
    // otherwise it starts only at or above the minimum.
    if (mercatorSpeed < current) {
      smoother_.startPositionInertia(olderX - newerX, olderY - newerY, current);
    } else if (v >= minimum) {
      smoother_.startPositionInertia(olderX - newerX, olderY - newerY, mercatorSpeed);
    }
  }
  // Written negated so a speed that is not a number also reports the pan finished.
  if (!(v >= 3.0f)) {
    reportFinished(ViewSmoother::kChannelPosition);
  }
}

void TouchInertia::endTargetGesture(ValueTrack& track) {
  const int kind = track.kind;
  const float current = smoother_.getAnimationVelocity(kind);
  float step = 0.0f;
  float direction = 0.0f;
  float v = 0.0f;
  float minimum = 0.0f;
  {
    std::unique_lock guard(lock_);
    if (track.count < 2) {
      track.count = 0;
      guard.unlock();
      reportFinished(kind);
      return;
    }
    // The newer sample's time becomes the lift time, so a finger held still after its last move
    // yields a slower fling.
    track.samples[1].time = now();
    // Zoom steps are newer minus older, rotation steps older minus newer.
    step = kind == ViewSmoother::kChannelZoom ? track.samples[1].value - track.samples[0].value
                                              : track.samples[0].value - track.samples[1].value;
    const int64_t dt = track.samples[1].time - track.samples[0].time;
    // No step, or no time for it: no speed to fling with.
    if (std::fabs(step) < 0.001f || dt <= 0) {
      track.count = 0;
      guard.unlock();
      reportFinished(kind);
      return;
    }
    minimum = track.minSpeed;
    // The step per second of the time between the samples, divided by the factor.
    v = std::fabs(step) / std::fabs(static_cast<float>(dt) * track.speedFactor /
                                    static_cast<float>(kMicrosPerSecond));
    v = smoothSpeedLocked(track.history, track.maxSpeed, track.minSpeed, v);

    direction = step;
    // Example: 10 signs with 8 rising give a share of 0.8 above 0.65, so a falling final step is
    // flipped to rise; zero signs count on the falling side.
    if (kind == ViewSmoother::kChannelZoom && zoomDirections_.size() >= kZoomDirectionQuorum) {
      const auto rising = std::count_if(zoomDirections_.begin(), zoomDirections_.end(),
                                        [](int sign) { return sign >= 1; });
      const float share = static_cast<float>(rising) / static_cast<float>(zoomDirections_.size());
      const float majorityShare = share > 0.5f ? share : 1.0f - share;
      const int majoritySign = share > 0.5f ? 1 : -1;
      if (majorityShare > 0.65f && signOf(step) != majoritySign) {
        direction = -step;
      }
    }
    // The direction window starts empty for the next gesture.
    zoomDirections_.clear();
    track.count = 0;
  }

  if (std::isfinite(v) && v > minimum) {
    if (kind == ViewSmoother::kChannelZoom) {
      smoother_.startTargetInertia(direction, v);
    } else {
      smoother_.startTargetInertiaAlt(direction, v);
    }
  } else if (kind == ViewSmoother::kChannelZoom && signOf(current) != signOf(step)) {
    smoother_.stopAnimation(ViewSmoother::kChannelZoom, 1);
  }
  // Written negated so a speed that is not a number also reports the channel finished.
  if (!(v >= 0.01f)) {
    reportFinished(kind);
  }
}

void TouchInertia::dropStaleSamples() {
  std::lock_guard guard(lock_);
  const int64_t time = now();
  // The age in seconds, in single precision.
  auto stale = [time](int64_t newest) {
    return static_cast<float>(time - newest) / kMicrosPerSecondSingle > kStaleSampleSeconds;
  };
  // Only the newer of the held samples decides; a track with one sample is judged by that one.
  if (position_.count > 0) {
    int64_t newest = position_.samples[0].time;
    if (position_.count == 2) {
      newest = std::max(newest, position_.samples[1].time);
    }
    if (stale(newest)) {
      position_.count = 0;
    }
  }
  for (ValueTrack* track : {&zoom_, &rotation_}) {
    if (track->count == 0) {
      continue;
    }
    int64_t newest = track->samples[0].time;
    if (track->count == 2) {
      newest = std::max(newest, track->samples[1].time);
    }
    if (stale(newest)) {
      track->count = 0;
    }
  }
}

// Returns a copy taken under the lock.
TouchInertia::PositionTrack TouchInertia::position() {
  std::lock_guard guard(lock_);
  return position_;
}

TouchInertia::ValueTrack TouchInertia::valueTrack(int kind) {
  std::lock_guard guard(lock_);
  const ValueTrack* track = valueTrackLocked(kind);
  // An unknown kind yields a default ValueTrack.
  return track != nullptr ? *track : ValueTrack{};
}

std::deque<int> TouchInertia::zoomDirections() {
  std::lock_guard guard(lock_);
  return zoomDirections_;
}
