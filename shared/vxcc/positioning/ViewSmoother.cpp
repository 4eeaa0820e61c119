/*
 * Keeps four camera channels (view centre, zoom, rotation and marker heading), each as a Track
 * guarded by one mutex, and starts or stops their animations and inertia movements. Public methods
 * that touch a track take mutex_ first; the helpers named Locked expect it held. Starting or
 * stopping a channel goes through setChannelAnimatingLocked, which keeps animating_ equal to the
 * OR of the four tracks' flags. The clock, uptime microseconds unless one is injected, stamps each
 * start. zoomInAtImmediate touches no track and zooms the renderer around a screen point.
 */
#include "shared/vxcc/positioning/ViewSmoother.h"

#include <algorithm>
#include <cmath>

#include "shared/vxcc/base/UptimeClock.h"
#include "shared/vxcc/render/MapRenderer.h"
#include "shared/vxcc/view/VXViewState.h"

namespace {

// Below this a fling is no movement at all.
constexpr double kSmallestPositionVelocity = 0.01f;
constexpr float kSmallestTargetSpeed = 0.001f;

ViewSmoother::Track freshTrack(int channel, float baseSpeedFactor, float deceleration,
                               int64_t now) {
  ViewSmoother::Track track;
  track.channel = channel;
  track.speedFactors = {baseSpeedFactor};
  track.deceleration = deceleration;
  track.startTime = now;
  return track;
}

}  // namespace

// A null clock falls back to uptimeMicroseconds; clock_ must be set before reset, which reads it.
ViewSmoother::ViewSmoother(Clock clock) : clock_(clock ? std::move(clock) : uptimeMicroseconds) {
  reset();
}

void ViewSmoother::reset() {
  std::lock_guard lock(mutex_);
  const int64_t now = clock_();
  position_ = freshTrack(kChannelPosition, 300.0f, 0.65f, now);
  zoom_ = freshTrack(kChannelZoom, 0.5f, 0.15f, now);
  rotation_ = freshTrack(kChannelRotation, 30.0f, 0.25f, now);
  heading_ = freshTrack(kChannelHeading, 30.0f, 0.25f, now);
  animating_ = false;
}

// Expects mutex_ held. Only the single channel values match, so a mask such as 3 gives null.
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

// The view centre's direction lies in deltaX and deltaY, so only its speed is returned; a scalar
// channel returns its sign times its speed, giving -2 for zoom inertia started with a negative
// velocity and speed 2.
float ViewSmoother::getAnimationVelocity(int channel) {
  std::lock_guard lock(mutex_);
  const Track* track = trackLocked(channel);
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
  // Written as !(length >= ...) so a NaN length is rejected as well. A velocity of (3, 4) has
  // length 5 and gives the direction (0.6, 0.8); durationMs -1 marks the movement as untimed.
  if (!(length >= kSmallestPositionVelocity) || !std::isfinite(length) || !std::isfinite(speed)) {
    return;
  }
  std::lock_guard lock(mutex_);
  position_.deltaX = velocityX / length;
  position_.deltaY = velocityY / length;
  position_.speed = speed;
  position_.inertiaThreshold = std::max(5.0f, speed);
  position_.inertia = true;
  position_.durationMs = -1;
  position_.startTime = clock_();
  setChannelAnimatingLocked(position_, true);
}

void ViewSmoother::startScalarInertiaLocked(Track& track, float velocity, float speed,
                                            float lowestThreshold) {
  // Only the sign of the velocity is kept; the speed gives the magnitude, and the threshold never
  // drops below the channel's lowest.
  track.deltaX = velocity > 0.0f ? 1.0 : -1.0;
  track.speed = speed;
  track.inertiaThreshold = std::max(lowestThreshold, speed);
  track.inertia = true;
  track.durationMs = -1;
  track.startTime = clock_();
  setChannelAnimatingLocked(track, true);
}

void ViewSmoother::startTargetInertia(float velocity, float speed) {
  // Rejects NaN, infinite or tiny speeds and a zero or non-finite velocity before the lock is
  // taken.
  if (!(speed >= kSmallestTargetSpeed) || !std::isfinite(speed) || !std::isfinite(velocity) ||
      velocity == 0.0f) {
    return;
  }
  std::lock_guard lock(mutex_);
  startScalarInertiaLocked(zoom_, velocity, speed, 0.01f);
}

void ViewSmoother::startTargetInertiaAlt(float velocity, float speed) {
  if (!(speed >= kSmallestTargetSpeed) || !std::isfinite(speed) || !std::isfinite(velocity) ||
      velocity == 0.0f) {
    return;
  }
  std::lock_guard lock(mutex_);
  startScalarInertiaLocked(rotation_, velocity, speed, 0.1f);
}

void ViewSmoother::stopAnimation(int channels, int force) {
  std::lock_guard lock(mutex_);
  // The mask may name several channels, 3 stopping the view centre and zoom; an inertia movement
  // survives unless force is 1.
  for (int channel : {kChannelPosition, kChannelZoom, kChannelRotation, kChannelHeading}) {
    if ((channels & channel) == 0) {
      continue;
    }
    Track& track = *trackLocked(channel);
    if (track.inertia && force != 1) {
      continue;
    }
    setChannelAnimatingLocked(track, false);
  }
}

void ViewSmoother::setChannelAnimatingLocked(Track& track, bool animating) {
  track.animating = animating;
  // Stopping turns a notify mode of 1 back to 0 and clears the pending skip; every change
  // refreshes animating_.
  if (!animating) {
    if (track.notifyMode == 1) {
      track.notifyMode = 0;
    }
    track.skipNextNotification = false;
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

// A copy taken under the lock; an unknown channel gives a default Track.
ViewSmoother::Track ViewSmoother::track(int channel) {
  std::lock_guard lock(mutex_);
  const Track* found = trackLocked(channel);
  return found != nullptr ? *found : Track{};
}

void ViewSmoother::disableAnimationNotify(int channel, int mode) {
  std::lock_guard guard(mutex_);
  if (Track* track = trackLocked(channel)) {
    track->notifyMode = mode;
  }
}

void ViewSmoother::setInertiaDeceleration(int channel, float deceleration) {
  if (!std::isfinite(deceleration)) {
    return;
  }
  std::lock_guard guard(mutex_);
  if (Track* track = trackLocked(channel)) {
    track->deceleration = deceleration;
  }
}

void ViewSmoother::zoomInAtImmediate(MapRenderer& renderer, const VXViewState& view, double x,
                                     double y, float zoom) {
  double anchorX = 0.0;
  double anchorY = 0.0;
  const bool anchored = view.screenToMercator(x, y, 0, anchorX, anchorY) != 0;
  double centerX = 0.0;
  double centerY = 0.0;
  renderer.getViewCenterMercator(centerX, centerY);
  const double before = view.scale;
  // The zoom whose scale is 2^(zoom - 17), set as a zoom: through the scale, log2 would give
  // back a hair less, and the four-decimal truncation would keep it (15.4999 for 15.5).
  renderer.setZoom(zoom);
  // The scale the camera took, after the truncation and the limits.
  const double factor = before / static_cast<double>(renderer.getScale());
  // A point that is not on the map (above a 3D horizon) keeps the centre: the zoom alone.
  if (anchored && std::isfinite(factor)) {
    // Scaling the centre's offset from the anchor by the scale ratio keeps the anchor on screen:
    // with the scale doubled the factor is 0.5, so a centre 100 units from the anchor ends 50
    // units from it.
    renderer.setViewCenterMercator(anchorX + (centerX - anchorX) * factor,
                                   anchorY + (centerY - anchorY) * factor);
  }
}
