/*
 * Animates the map camera on four channels (position, zoom, rotation and the CCP heading), each
 * kept in a Track guarded by one mutex. The animate and start-inertia calls set up a track and
 * wake the tick. Each step() then advances every animating track by the elapsed time, writes the
 * result to the renderer and fires the animations-finished callback for tracks that stopped during
 * that tick. A track runs in one of three modes: a decaying fling, a timed ease over durationMs,
 * or an untimed run whose speed comes from the top of its speed-factor stack and whose progress is
 * measured from the live value. zoomInAt couples the centre to the zoom through an anchor so that
 * the tapped point stays put on screen.
 */
#include "shared/vxcc/positioning/smoothing/ViewSmoother.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "shared/vxcc/base/callbacks/VXCallbackRegistry.h"
#include "shared/vxcc/base/callbacks/VXCallbackTypes.h"
#include "shared/vxcc/base/callbacks/VXRedrawFlags.h"
#include "shared/vxcc/base/easing/Easing.h"
#include "shared/vxcc/base/projection/Mercator.h"
#include "shared/vxcc/base/threads/UptimeClock.h"
#include "shared/vxcc/render/MapRenderer.h"
#include "shared/vxcc/view/VXViewState.h"

namespace {

// Below this a fling is no movement at all.
constexpr double kSmallestPositionVelocity = 0.01f;
constexpr float kSmallestTargetSpeed = 0.001f;
// Smaller changes are no animation.
constexpr float kSmallestZoomChange = 0.1f;
constexpr float kSmallestTurn = 0.1f;
constexpr double kSmallestMove = 1.0;
// An untimed animation this close to its target has arrived.
constexpr float kArrived = 0.99999f;
// Start and target closer than this are one point: no progress can be measured.
constexpr float kSameValue = 1e-6f;
// The scale of zoom level z is 2^(z - 17).
constexpr float kZoomOfUnitScale = 17.0f;

// Only the speed-factor stack is seeded here, with one base entry; popPushed never removes that
// bottom entry.
ViewSmoother::Track freshTrack(int channel, float baseSpeedFactor, float deceleration,
                               int64_t now) {
  ViewSmoother::Track track;
  track.channel = channel;
  track.speedFactors = {baseSpeedFactor};
  track.deceleration = deceleration;
  track.startTime = now;
  return track;
}

// Degrees into [0, 360).
float wrapDegrees(float degrees) {
  // fmod keeps the sign of its dividend: -30 gives -30, which becomes 330.
  float wrapped = std::fmod(degrees, 360.0f);
  if (wrapped < 0.0f) {
    wrapped += 360.0f;
  }
  // A tiny negative remainder plus 360 can round to exactly 360.0f in float; that case maps to 0
  // so the range stays half-open.
  return wrapped >= 360.0f ? 0.0f : wrapped;
}

// The shorter way between two bearings, in degrees (0 to 180).
float angularDistance(float a, float b) {
  const float difference = std::fabs(wrapDegrees(a) - wrapDegrees(b));
  // Example: 350 and 10 differ by 340 on the raw scale, so the shorter way is 20.
  return difference > 180.0f ? 360.0f - difference : difference;
}

// Mercator coordinates as the unsigned integers the ground distance is measured on.
double truncatedUnsigned(double value) {
  constexpr double kLargest = std::numeric_limits<uint32_t>::max();
  // Values are clamped into the uint32 range before truncation: -5 gives 0, and 12.9 gives 12.
  return std::trunc(std::clamp(value, 0.0, kLargest));
}

float easedSingle(const ViewSmoother::Track& track, float progress) {
  // Eases with the curve on top of the track's easing stack, so that stack must not be empty.
  return static_cast<float>(ease(track.easingCurves.back(), progress));
}

// Removes only entries pushed on top. The bottom entry is the base value, which setSpeedFactor and
// setEasing overwrite through front() when push is not 1.
void popPushed(std::vector<float>& stack) {
  if (stack.size() > 1) {
    stack.pop_back();
  }
}

void popPushed(std::vector<int>& stack) {
  if (stack.size() > 1) {
    stack.pop_back();
  }
}

}  // namespace

ViewSmoother::ViewSmoother(MapRenderer* renderer, VXViewState* view, Clock clock)
    : renderer_(renderer), view_(view), clock_(clock ? std::move(clock) : uptimeMicroseconds) {
  reset();
}

// Replaces all four tracks with fresh ones, so any pushed factors or curves, notify modes and skip
// flags go back to what a new Track holds.
void ViewSmoother::reset() {
  std::lock_guard lock(mutex_);
  const int64_t now = clock_();
  position_ = freshTrack(kChannelPosition, 300.0f, 0.65f, now);
  zoom_ = freshTrack(kChannelZoom, 0.5f, 0.15f, now);
  rotation_ = freshTrack(kChannelRotation, 30.0f, 0.25f, now);
  heading_ = freshTrack(kChannelHeading, 30.0f, 0.25f, now);
  anchor_ = ZoomAnchor{};
  active_ = true;
  animating_ = false;
  lastStepTime_ = now;
}

// Returns null for any value that is not one of the four channel constants; callers check for
// that, except stopAnimation, which loops over the known channels only.
ViewSmoother::Track* ViewSmoother::trackLocked(int channel) {
  switch (channel) {
    case kChannelPosition:
      return &position_;
    case kChannelZoom:
      return &zoom_;
    case kChannelRotation:
      return &rotation_;
    case kChannelHeading:
      return &heading_;
    default:
      return nullptr;
  }
}

// lastStepTime_ is reset only when the tick was idle, so that the first step measures its elapsed
// time from the start of the animation rather than from a tick long ago. Without that reset, the
// first decay or untimed advance would jump.
void ViewSmoother::wakeLocked(int64_t now) {
  if (!animating_) {
    animating_ = true;
    lastStepTime_ = now;
  }
}

void ViewSmoother::finish(Track& track) {
  // Pops the easing curve pushed for this animation (animateZoomUntimedIfIdle pushes one). A
  // durationMs of -1 marks the track as untimed again.
  popPushed(track.easingCurves);
  track.speed = 0.0f;
  track.animating = false;
  track.durationMs = -1;
  track.deltaX = 0.0;
  track.deltaY = 0.0;
}

// A decayed fling ends without touching the stacks.
void ViewSmoother::finishInertia(Track& track) {
  // inertia is left set: notifyFinished reports whether the ended animation was a fling and clears
  // the flag only after that.
  track.speed = 0.0f;
  track.animating = false;
  track.durationMs = -1;
  track.deltaX = 0.0;
  track.deltaY = 0.0;
}

// ---- The tick ----

void ViewSmoother::step() {
  std::lock_guard lock(mutex_);
  if (!active_ || !animating_ || renderer_ == nullptr || view_ == nullptr) {
    return;
  }
  const int64_t now = clock_();
  const int64_t elapsed = now - lastStepTime_;
  const auto elapsedSeconds = static_cast<float>(elapsed) / 1000000.0f;
  const int64_t elapsedMs = elapsed / 1000;
  // The flags are captured before any channel moves, so that the callback fires only for channels
  // that stop during this tick, and only after all of them have been moved.
  Track* channels[] = {&position_, &zoom_, &rotation_, &heading_};
  bool wasAnimating[4];
  for (int i = 0; i < 4; ++i) {
    wasAnimating[i] = channels[i]->animating;
  }

  // While a zoom anchor is active, followZoomAnchor sets the centre from the scale, so the
  // position track's own motion is skipped.
  if (position_.animating && !anchor_.active) {
    stepPosition(now, elapsedSeconds, elapsedMs);
  }
  if (zoom_.animating) {
    stepZoom(now, elapsedSeconds, elapsedMs);
  }
  // Runs after stepZoom so that the centre follows the scale that was just set; when the zoom has
  // stopped, the anchored position ends too.
  if (anchor_.active) {
    followZoomAnchor(!zoom_.animating);
  }
  if (rotation_.animating) {
    renderer_->setAngle(
        stepAngle(rotation_, renderer_->getAngle(), now, elapsedSeconds, elapsedMs));
  }
  if (heading_.animating) {
    const float heading =
        stepAngle(heading_, renderer_->getCCPHeading(), now, elapsedSeconds, elapsedMs);
    renderer_->setCCPHeading(heading, 0);
  }
  // Refreshed before the notifications, so that a callback reading isAnimating sees this tick's
  // outcome.
  updateAnimatingLocked();

  for (int i = 0; i < 4; ++i) {
    if (wasAnimating[i] && !channels[i]->animating) {
      notifyFinished(*channels[i]);
    }
  }
  lastStepTime_ = now;
}

void ViewSmoother::stepPosition(int64_t now, double elapsedSeconds, int64_t elapsedMs) {
  Track& track = position_;
  double x = 0.0;
  double y = 0.0;
  renderer_->getViewCenterMercator(x, y);
  if (track.inertia) {
    // The decay is speed × elapsedMs / k × deceleration. Example for position (deceleration 0.65)
    // with a fling speed of 10, so the threshold is 10: the first 16 ms tick uses k = 100 and
    // takes off 1.04, leaving 8.96. From then on the speed is below the threshold, so k = 200
    // halves the rate. The fling ends below 0.1.
    const float k = track.speed < track.inertiaThreshold ? 200.0f : 100.0f;
    track.speed -= static_cast<float>(elapsedMs) / k * track.speed * track.deceleration;
    // A long tick can push the speed below zero; the guard keeps the view from moving backwards.
    if (track.speed > 0.0f) {
      x += track.speed * track.deltaX;
      y += track.speed * track.deltaY;
    }
    if (track.speed < track.inertiaThreshold / 100.0f) {
      finishInertia(track);
    }
  } else if (track.durationMs >= 1) {
    // t is the elapsed fraction of the duration: 250000 µs into a 500 ms animation gives 0.25 s ×
    // 1000 / 500 = 0.5.
    const double t = static_cast<double>(now - track.startTime) * 0.001 / track.durationMs;
    const double e = ease(track.easingCurves.back(), t);
    // The step ends when either the time or the eased value reaches 1, and it snaps to the exact
    // target.
    if (e >= 1.0 || t >= 1.0) {
      x = track.targetValueX;
      y = track.targetValueY;
      finish(track);
    } else {
      x = track.startValueX + e * track.deltaX;
      y = track.startValueY + e * track.deltaY;
    }
  } else {
    // Progress f is measured from the live centre against the whole way, so moves made elsewhere
    // count as progress.
    const double way =
        std::hypot(track.targetValueX - track.startValueX, track.targetValueY - track.startValueY);
    const bool measurable = way >= kSameValue;
    // animateToMercatorLocked refuses moves of one unit or less, so an untimed way is normally
    // measurable.
    double f = measurable ? std::hypot(x - track.startValueX, y - track.startValueY) / way : 0.0;
    if (f > 1.0) {
      x = track.targetValueX;
      y = track.targetValueY;
      f = 1.0;
    }
    const double e = ease(track.easingCurves.back(), f);
    // deltaX/deltaY hold the whole displacement, so speed is in ways per second, scaled by
    // (e+1)/(f+1). At ratio 1 the centre covers about speedFactor × 1000 metres of ground per
    // second: with the base 300 and a 300 km way, speed is 1, and that is one way per second.
    const double advance = elapsedSeconds * ((e + 1.0) / (f + 1.0)) * track.speed;
    x += advance * track.deltaX;
    y += advance * track.deltaY;
    const double progress =
        measurable ? std::hypot(x - track.startValueX, y - track.startValueY) / way : 0.0;
    if (measurable && progress >= kArrived) {
      x = track.targetValueX;
      y = track.targetValueY;
      // Only the untimed arrival pops the speed factor pushed for this animation; finish pops the
      // easing curve.
      popPushed(track.speedFactors);
      finish(track);
    }
  }
  renderer_->setViewCenterMercator(x, y);
}

void ViewSmoother::stepZoom(int64_t now, float elapsedSeconds, int64_t elapsedMs) {
  const float zoom = stepScalar(zoom_, renderer_->getZoom(), now, elapsedSeconds, elapsedMs);
  // While the animation runs, the clamped setter is used; the final value goes through setZoom.
  // Then the large-zoom flag is dropped and a redraw is raised once.
  if (zoom_.animating) {
    renderer_->setZoomClamped(zoom);
    return;
  }
  renderer_->setZoom(zoom);
  if (renderer_->largeZoomAnimation()) {
    renderer_->setLargeZoomAnimation(false);
    VXRedrawFlags::instance().raise();
  }
}

float ViewSmoother::stepScalar(Track& track, float current, int64_t now, float elapsedSeconds,
                               int64_t elapsedMs) {
  // Scalar tracks (zoom, rotation, heading) keep their values in the X fields only.
  const auto start = static_cast<float>(track.startValueX);
  const auto target = static_cast<float>(track.targetValueX);
  const auto delta = static_cast<float>(track.deltaX);
  float value = current;
  if (track.inertia) {
    const float k = track.speed < track.inertiaThreshold ? 200.0f : 100.0f;
    track.speed -= static_cast<float>(elapsedMs) / k * track.speed * track.deceleration;
    if (track.speed > 0.0f) {
      value += track.speed * delta;
    }
    if (track.speed < track.inertiaThreshold / 100.0f) {
      finishInertia(track);
    }
    // A fling moves from the live value rather than from the start, so other changes of the value
    // combine with it. Each tick adds speed × delta, which is not scaled by the elapsed time; the
    // elapsed time only drives the decay.
    return value;
  }
  if (track.durationMs >= 1) {
    const float t =
        static_cast<float>(now - track.startTime) * 0.001f / static_cast<float>(track.durationMs);
    const float e = easedSingle(track, t);
    if (e >= 1.0f || t >= 1.0f) {
      finish(track);
      // A timed scalar ends exactly on start + delta, which is the target.
      return start + delta;
    }
    return start + e * delta;
  }
  const float span = target - start;
  const bool measurable = std::fabs(span) >= kSameValue;
  float f = measurable ? (value - start) / span : 0.0f;
  // A value behind the start or past the target is pulled back into the span. Example: start 10,
  // target 12, live 9.5 gives f = -0.25, and the value becomes 10.
  if (f < 0.0f) {
    value = start;
    f = 0.0f;
  } else if (f > 1.0f) {
    value = target;
    f = 1.0f;
  }
  const float e = easedSingle(track, f);
  // speed is the factor divided by the change, so at ratio 1 a zoom moves factor levels per second
  // whatever its size: the base 0.5 and a change of 2 give a speed of 0.25, and 0.25 × 2 = 0.5
  // levels per second.
  value += elapsedSeconds * ((e + 1.0f) / (f + 1.0f)) * track.speed * delta;
  if (measurable && (value - start) / span >= kArrived) {
    value = target;
    popPushed(track.speedFactors);
    finish(track);
  }
  return value;
}

float ViewSmoother::stepAngle(Track& track, float current, int64_t now, float elapsedSeconds,
                              int64_t elapsedMs) {
  // Fling and timed values do not compare the live angle with start and target, so they need no
  // unwrapping.
  if (track.inertia || track.durationMs >= 1) {
    return stepScalar(track, current, now, elapsedSeconds, elapsedMs);
  }
  // The renderer keeps angles in [0, 360); the animation may run beyond either end.
  const auto start = static_cast<float>(track.startValueX);
  const auto target = static_cast<float>(track.targetValueX);
  float angle = current;
  // Example: a turn from 350 to 370 while the renderer reports 5; 5 lies below both, so it is read
  // as 365.
  if (angle < start && angle < target) {
    angle += 360.0f;
  } else if (angle > start && angle > target) {
    angle -= 360.0f;
  }
  // The direction comes from the sign of the signed turn that animateAngleLocked stored.
  const bool forward = track.deltaX > 0.0;
  const float result = stepScalar(track, angle, now, elapsedSeconds, elapsedMs);
  if (!track.animating) {
    return result;
  }
  // lastAngle starts at the start angle, and each tick must move strictly further in the turn's
  // direction.
  if (forward ? result > track.lastAngle : result < track.lastAngle) {
    track.lastAngle = result;
  } else {
    // No progress any more: something else turns the map against the animation.
    track.animating = false;
  }
  return result;
}

void ViewSmoother::followZoomAnchor(bool zoomEnded) {
  if (!position_.animating) {
    anchor_.active = false;
    return;
  }
  // The scale is 2^(zoom - 17). When the live scale is twice the anchor's scale, the factor is
  // 0.5, and the centre moves halfway towards the anchored point, which keeps that point fixed on
  // screen.
  const double factor = static_cast<double>(anchor_.scale) / renderer_->getScale();
  // A live scale of 0 gives an infinite factor; the centre is then left alone for that tick.
  if (std::isfinite(factor)) {
    renderer_->setViewCenterMercator(anchor_.pointX + (anchor_.centerX - anchor_.pointX) * factor,
                                     anchor_.pointY + (anchor_.centerY - anchor_.pointY) * factor);
  }
  if (zoomEnded) {
    finish(position_);
    anchor_.active = false;
  }
}

void ViewSmoother::notifyFinished(Track& track) {
  // A skip flag swallows exactly one notification. Mode 1 reports once and then falls back to 0,
  // mode 2 reports every time, and any other mode is silent.
  if (track.skipNextNotification) {
    track.skipNextNotification = false;
    return;
  }
  if (track.notifyMode != 1 && track.notifyMode != 2) {
    return;
  }
  if (track.notifyMode == 1) {
    track.notifyMode = 0;
  }
  VXCallbackRegistry::instance().invoke<VXAnimationsFinishedCallback>(kAnimationsFinishedSlot,
                                                                      track.channel, track.inertia);
  track.inertia = false;
}

// ---- Starting animations ----

void ViewSmoother::animateZoom(float zoom, int durationMs) {
  std::lock_guard lock(mutex_);
  // A plain zoom drops any anchor, so the centre no longer follows the scale.
  anchor_.active = false;
  animateZoomLocked(zoom, durationMs, clock_());
}

void ViewSmoother::animateZoomLocked(float zoom, int durationMs, int64_t now) {
  if (renderer_ == nullptr || view_ == nullptr || !std::isfinite(zoom)) {
    return;
  }
  // A target beyond the limits is never reached: an untimed zoom would not end.
  const VXViewState view = renderer_->liveView();
  zoom = std::clamp(zoom, view.minZoom, view.maxZoom);
  const float change = zoom - view.zoom;
  if (durationMs >= 1) {
    // Only whole levels count. Example: 800 ms for a change of 2.5 gives 2 levels, above 1 within
    // under a second, so the renderer is told to treat it as a large zoom animation.
    const auto levels = static_cast<int>(std::fabs(change));
    if ((durationMs < 1000 && levels > 1) || (durationMs <= 2999 && levels > 3) ||
        (durationMs <= 4999 && levels >= 6)) {
      renderer_->setLargeZoomAnimation(true);
    }
  }
  // Changes under 0.1 level start nothing, and zoom_.animating stays as it was; callers read that
  // flag to see whether a zoom started.
  if (std::fabs(change) < kSmallestZoomChange) {
    return;
  }
  Track& track = zoom_;
  const float start = view.zoom;
  track.startValueX = start;
  track.targetValueX = zoom;
  track.deltaX = zoom - start;
  track.durationMs = durationMs;
  track.inertia = false;
  track.speed = track.speedFactors.back() / std::fabs(zoom - start);
  track.startTime = now;
  track.animating = true;
  wakeLocked(now);
}

bool ViewSmoother::animateZoomUntimedIfIdle(float zoom, int easingCurve, float tolerance) {
  std::lock_guard lock(mutex_);
  // The negated comparison also refuses a NaN tolerance. A zoom already running, or a target
  // within the tolerance, starts nothing.
  if (zoom_.animating || renderer_ == nullptr || !std::isfinite(zoom) ||
      !(std::fabs(zoom - renderer_->getZoom()) > tolerance)) {
    return false;
  }
  anchor_.active = false;
  animateZoomLocked(zoom, -1, clock_());
  if (!zoom_.animating) {
    return false;
  }
  // The pushed curve is popped by finish when this zoom ends, and its one notification is
  // swallowed.
  zoom_.easingCurves.push_back(easingCurve);
  zoom_.skipNextNotification = true;
  return true;
}

void ViewSmoother::animateZoomToFit(float scale) {
  // This inverts scale = 2^(zoom - 17): a scale of 0.5 gives zoom 16.
  animateZoomUntimed(std::log2(scale) + kZoomOfUnitScale);
}

void ViewSmoother::animateAngle(float degrees, int durationMs) {
  std::lock_guard lock(mutex_);
  if (renderer_ != nullptr && view_ != nullptr) {
    animateAngleLocked(rotation_, renderer_->getAngle(), degrees, durationMs, clock_());
  }
}

void ViewSmoother::animateHeadingUntimed(float degrees) {
  std::lock_guard lock(mutex_);
  if (renderer_ != nullptr) {
    animateAngleLocked(heading_, renderer_->getCCPHeading(), degrees, -1, clock_());
  }
}

void ViewSmoother::animateAngleLocked(Track& track, float current, float degrees, int durationMs,
                                      int64_t now) {
  if (renderer_ == nullptr || !std::isfinite(degrees) || !std::isfinite(current)) {
    return;
  }
  // Other bearings are wrapped into [0, 360); a target of exactly 360 is kept as given.
  float target = degrees == 360.0f ? 360.0f : wrapDegrees(degrees);
  // 360 and 0 are one bearing: no turn at all.
  const float turn = angularDistance(current, target);
  // The first test catches equal raw values, and the second catches bearings that differ by a
  // multiple of 360, such as 0 and 360.
  if (std::fabs(target - current) < kSmallestTurn || turn < kSmallestTurn) {
    return;
  }
  // The turn is positive when the target lies on the side of a quarter turn clockwise.
  const float signedTurn = angularDistance(target, current + 90.0f) <= 90.0f ? turn : -turn;
  if (target > current && signedTurn < 0.0f) {
    target -= 360.0f;
  }
  if (target < current && signedTurn > 0.0f) {
    target += 360.0f;
  }
  track.startValueX = current;
  track.targetValueX = target;
  track.deltaX = signedTurn;
  track.durationMs = durationMs;
  track.inertia = false;
  // At ratio 1 an untimed turn covers speedFactor degrees per second (30 for the base), whatever
  // its size.
  track.speed = track.speedFactors.back() / turn;
  // This seeds the progress check in stepAngle.
  track.lastAngle = current;
  track.startTime = now;
  track.animating = true;
  wakeLocked(now);
}

void ViewSmoother::animateToMercator(double x, double y, int durationMs) {
  std::lock_guard lock(mutex_);
  anchor_.active = false;
  animateToMercatorLocked(x, y, durationMs, clock_());
}

void ViewSmoother::animateToMercatorLocked(double x, double y, int durationMs, int64_t now) {
  if (renderer_ == nullptr || !std::isfinite(x) || !std::isfinite(y)) {
    return;
  }
  double centerX = 0.0;
  double centerY = 0.0;
  renderer_->getViewCenterMercator(centerX, centerY);
  // Moves of one unit or less start nothing, which keeps the untimed way in stepPosition
  // measurable.
  if (std::hypot(x - centerX, y - centerY) <= kSmallestMove) {
    return;
  }
  Track& track = position_;
  track.startValueX = centerX;
  track.startValueY = centerY;
  track.targetValueX = x;
  track.targetValueY = y;
  track.deltaX = x - centerX;
  track.deltaY = y - centerY;
  track.startTime = now;
  track.animating = true;
  track.durationMs = durationMs;
  track.inertia = false;
  const double metres = greatCircleMetres(truncatedUnsigned(centerX), truncatedUnsigned(centerY),
                                          truncatedUnsigned(x), truncatedUnsigned(y));
  // The ground distance is measured between the truncated unsigned coordinates, while the motion
  // itself uses the exact doubles.
  const float speed = track.speedFactors.back() * 1000.0f / static_cast<float>(metres);
  // Two points within one metre on the ground: the next step arrives.
  track.speed = std::isfinite(speed) ? speed : std::numeric_limits<float>::max();
  wakeLocked(now);
}

void ViewSmoother::animateToGpsPosition(double longitude, double latitude, int durationMs) {
  if (!std::isfinite(longitude) || !std::isfinite(latitude)) {
    return;
  }
  // The lock is taken inside animateToMercator, not here.
  const vec2<double> mercator = gpsToMercator(longitude, latitude);
  animateToMercator(mercator.x, mercator.y, durationMs);
}

void ViewSmoother::zoomInAt(double x, double y, float zoom, int durationMs) {
  std::lock_guard lock(mutex_);
  if (renderer_ == nullptr || view_ == nullptr || !std::isfinite(zoom) || !std::isfinite(x) ||
      !std::isfinite(y)) {
    return;
  }
  // Both channels are stopped without a callback: notifications fire only from step, which
  // compares the flags before and after a tick.
  setChannelAnimatingLocked(zoom_, false);
  setChannelAnimatingLocked(position_, false);
  anchor_.active = false;
  // One copy of the camera: the point, the centre and the scale belong together.
  const VXViewState view = renderer_->liveView();
  double pointX = 0.0;
  double pointY = 0.0;
  // A nonzero result means the screen point lies on the map; otherwise the zoom runs alone,
  // without a centre move.
  const bool anchored = view.screenToMercator(x, y, 0, pointX, pointY) != 0;
  const double centerX = view.centerX;
  const double centerY = view.centerY;
  const int64_t now = clock_();
  animateZoomLocked(zoom, durationMs, now);
  if (!anchored || !zoom_.animating) {
    return;
  }
  // The target is clamped into the limits: the centre moves for the zoom really reached.
  const double factor = static_cast<double>(view.scale) /
                        std::exp2(static_cast<float>(zoom_.targetValueX) - kZoomOfUnitScale);
  animateToMercatorLocked(pointX + (centerX - pointX) * factor,
                          pointY + (centerY - pointY) * factor, durationMs, now);
  // A tap on the centre moves no centre: nothing to keep quiet.
  if (!position_.animating) {
    return;
  }
  // followZoomAnchor ends the position track when the zoom ends; this skip swallows that track's
  // callback, so only the zoom reports.
  position_.skipNextNotification = true;
  // The fields are: active, the tapped point, the centre before the zoom, and the scale before the
  // zoom.
  anchor_ = {true, pointX, pointY, centerX, centerY, view.scale};
}

// ---- Inertia ----

float ViewSmoother::getAnimationVelocity(int channel) {
  std::lock_guard lock(mutex_);
  const Track* track = trackLocked(channel);
  // A velocity is reported only during a fling. Position returns its unsigned speed, while the
  // scalar channels return the speed signed by direction.
  if (track == nullptr || !track->animating || !track->inertia) {
    return 0.0f;
  }
  if (channel == kChannelPosition) {
    return track->speed;
  }
  return static_cast<float>(track->deltaX) * track->speed;
}

void ViewSmoother::startPositionInertia(double velocityX, double velocityY, float speed) {
  const double length = std::sqrt(velocityX * velocityX + velocityY * velocityY);
  // The negated test also rejects a NaN length.
  if (!(length >= kSmallestPositionVelocity) || !std::isfinite(length) || !std::isfinite(speed)) {
    return;
  }
  std::lock_guard lock(mutex_);
  anchor_.active = false;
  position_.deltaX = velocityX / length;
  position_.deltaY = velocityY / length;
  position_.speed = speed;
  // The threshold is at least 5. A fling faster than that decays with k = 100 only on its first
  // tick, since any decay takes it below its own starting speed; a slower one uses k = 200
  // throughout.
  position_.inertiaThreshold = std::max(5.0f, speed);
  position_.inertia = true;
  position_.durationMs = -1;
  position_.startTime = clock_();
  position_.animating = true;
  wakeLocked(position_.startTime);
}

void ViewSmoother::startScalarInertiaLocked(Track& track, float velocity, float speed,
                                            float lowestThreshold) {
  // Only the sign of the velocity is kept; the speed argument gives the size.
  track.deltaX = velocity > 0.0f ? 1.0 : -1.0;
  track.speed = speed;
  track.inertiaThreshold = std::max(lowestThreshold, speed);
  track.inertia = true;
  track.durationMs = -1;
  track.startTime = clock_();
  track.animating = true;
  wakeLocked(track.startTime);
}

void ViewSmoother::startTargetInertia(float velocity, float speed) {
  if (!(speed >= kSmallestTargetSpeed) || !std::isfinite(speed) || !std::isfinite(velocity) ||
      velocity == 0.0f) {
    return;
  }
  std::lock_guard lock(mutex_);
  anchor_.active = false;
  // The zoom fling drops the anchor and ends once the speed falls below 1/100 of max(0.01, speed).
  startScalarInertiaLocked(zoom_, velocity, speed, 0.01f);
}

void ViewSmoother::startTargetInertiaAlt(float velocity, float speed) {
  if (!(speed >= kSmallestTargetSpeed) || !std::isfinite(speed) || !std::isfinite(velocity) ||
      velocity == 0.0f) {
    return;
  }
  std::lock_guard lock(mutex_);
  // This fling drives the rotation track, has a threshold floor of 0.1, and leaves the anchor
  // alone.
  startScalarInertiaLocked(rotation_, velocity, speed, 0.1f);
}

// ---- Stopping and settings ----

void ViewSmoother::stopAnimation(int channels, int force) {
  std::lock_guard lock(mutex_);
  for (int channel : {kChannelPosition, kChannelZoom, kChannelRotation, kChannelHeading}) {
    if ((channels & channel) == 0) {
      continue;
    }
    Track& track = *trackLocked(channel);
    // channels is a bitmask of the channel constants; flings keep running unless force is 1.
    // Stopping here never invokes the callback.
    if (track.inertia && force != 1) {
      continue;
    }
    setChannelAnimatingLocked(track, false);
  }
}

void ViewSmoother::setChannelAnimating(int channel, bool animating) {
  std::lock_guard lock(mutex_);
  if (Track* track = trackLocked(channel)) {
    setChannelAnimatingLocked(*track, animating);
  }
}

void ViewSmoother::setChannelAnimatingLocked(Track& track, bool animating) {
  // Turning a channel on does not call wakeLocked, so lastStepTime_ is left as it was.
  track.animating = animating;
  if (!animating) {
    // Stopping drops a once-only notify mode and any pending skip. Stopping position or zoom also
    // breaks the anchor, and stopping zoom clears the large-zoom flag with a redraw.
    if (track.notifyMode == 1) {
      track.notifyMode = 0;
    }
    track.skipNextNotification = false;
    if (track.channel == kChannelPosition || track.channel == kChannelZoom) {
      anchor_.active = false;
    }
    if (track.channel == kChannelZoom && renderer_ != nullptr && renderer_->largeZoomAnimation()) {
      renderer_->setLargeZoomAnimation(false);
      VXRedrawFlags::instance().raise();
    }
  }
  updateAnimatingLocked();
}

void ViewSmoother::updateAnimatingLocked() {
  animating_ = position_.animating || zoom_.animating || rotation_.animating || heading_.animating;
}

bool ViewSmoother::isChannelAnimating(int channel) {
  std::lock_guard lock(mutex_);
  const Track* track = trackLocked(channel);
  return track != nullptr && track->animating;
}

bool ViewSmoother::isAnimating() {
  std::lock_guard lock(mutex_);
  return animating_;
}

ViewSmoother::Track ViewSmoother::track(int channel) {
  std::lock_guard lock(mutex_);
  const Track* found = trackLocked(channel);
  // An unknown channel yields a default Track.
  return found != nullptr ? *found : Track{};
}

void ViewSmoother::setSpeedFactor(int channel, float factor, int push) {
  // Non-positive or non-finite factors are refused: untimed speeds are the factor divided by the
  // distance.
  if (!std::isfinite(factor) || !(factor > 0.0f)) {
    return;
  }
  std::lock_guard lock(mutex_);
  if (Track* track = trackLocked(channel)) {
    // A pushed factor governs the next untimed animations until one of them arrives and pops it;
    // otherwise the base at the bottom is replaced.
    if (push == 1) {
      track->speedFactors.push_back(factor);
    } else {
      track->speedFactors.front() = factor;
    }
  }
}

void ViewSmoother::setEasing(int channel, int curve, int push) {
  std::lock_guard lock(mutex_);
  if (Track* track = trackLocked(channel)) {
    // A pushed curve is popped by finish when the animation using it ends.
    if (push == 1) {
      track->easingCurves.push_back(curve);
    } else {
      track->easingCurves.front() = curve;
    }
  }
}

void ViewSmoother::disableAnimationNotify(int channel, int mode) {
  std::lock_guard lock(mutex_);
  if (Track* track = trackLocked(channel)) {
    // Mode 1 reports the next end once, mode 2 reports every end, and other values silence the
    // channel.
    track->notifyMode = mode;
  }
}

void ViewSmoother::skipNextNotification(int channel, bool skip) {
  std::lock_guard lock(mutex_);
  if (Track* track = trackLocked(channel)) {
    track->skipNextNotification = skip;
  }
}

void ViewSmoother::setInertiaDeceleration(int channel, float deceleration) {
  if (!std::isfinite(deceleration)) {
    return;
  }
  std::lock_guard lock(mutex_);
  if (Track* track = trackLocked(channel)) {
    // Both fling decay formulas multiply by this value.
    track->deceleration = deceleration;
  }
}

// Applies the same anchor arithmetic as zoomInAt, but at once, on the given renderer, without
// tracks, lock or callback.
void ViewSmoother::zoomInAtImmediate(MapRenderer& renderer, double x, double y, float zoom) {
  const VXViewState view = renderer.liveView();
  double anchorX = 0.0;
  double anchorY = 0.0;
  const bool anchored = view.screenToMercator(x, y, 0, anchorX, anchorY) != 0;
  const double centerX = view.centerX;
  const double centerY = view.centerY;
  // The scale before the zoom; the ratio to the scale afterwards gives the centre's pull towards
  // the point.
  const double before = view.scale;
  // The zoom whose scale is 2^(zoom - 17), set as a zoom: through the scale, log2 would give
  // back a hair less, and the four-decimal truncation would keep it (15.4999 for 15.5).
  renderer.setZoom(zoom);
  // The scale the camera took, after the truncation and the limits.
  const double factor = before / static_cast<double>(renderer.getScale());
  // A point that is not on the map (above a 3D horizon) keeps the centre: the zoom alone.
  if (anchored && std::isfinite(factor)) {
    renderer.setViewCenterMercator(anchorX + (centerX - anchorX) * factor,
                                   anchorY + (centerY - anchorY) * factor);
  }
}
