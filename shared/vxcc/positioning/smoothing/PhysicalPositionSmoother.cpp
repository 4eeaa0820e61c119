/*
 * Replays matched positions as a continuous movement of the renderer's position marker. addFix
 * stores each position as a Fix carrying the velocity and turn rate from the previous one. step,
 * called every tick, spends the elapsed time times a playback rate along those fixes, snapping to
 * each fix as it is reached, and adapts the rate to how much recorded time is still pending. Fixes
 * are held in fixes_, with index_ marking the last one reached (-1 for none), all under one mutex.
 */
#include "shared/vxcc/positioning/smoothing/PhysicalPositionSmoother.h"

#include <algorithm>
#include <cmath>

#include "shared/vxcc/base/threads/UptimeClock.h"
#include "shared/vxcc/base/callbacks/VXRedrawFlags.h"
#include "shared/vxcc/render/MapRenderer.h"

namespace {

// Beyond this many fixes, trimFixes drops played ones; the reserve of one more covers the push
// that can follow a trim.
constexpr std::size_t kMaxFixes = 1000;
// Further than this (Mercator units) from the marker, a position is jumped to.
constexpr double kJumpDistance = 838.8607999999999;
// All times, dt and consumed values are microseconds.
constexpr double kSecond = 1000000.0;
constexpr double kLongGap = 10.0 * kSecond;
constexpr double kPlaybackThreshold = 1.0 * kSecond;
constexpr double kGiveUpLag = 7.0 * kSecond;
constexpr double kSlowDownLag = 1.5 * kSecond;
constexpr double kSpeedUpLag = 2.5 * kSecond;
// The rate changes by the single-precision 1.2 per step.
constexpr double kRateFactor = static_cast<double>(1.2f);

// Brought into [0, 360) in single precision, as headings are kept.
double wrapHeading(double degrees) {
  // Example: -30 gives turns -0.083, the fraction times 360 is -30, and adding 360 gives 330; 370
  // gives 10.
  const float turns = static_cast<float>(degrees) / 360.0f;
  float heading = (turns - std::trunc(turns)) * 360.0f;
  if (heading < 0) {
    heading += 360.0f;
  }
  return heading;
}

}  // namespace

PhysicalPositionSmoother::PhysicalPositionSmoother(MapRenderer* renderer, Clock clock)
    : renderer_(renderer), clock_(clock ? std::move(clock) : uptimeMicroseconds) {
  startTime_ = clock_();
  fixes_.reserve(kMaxFixes + 1);
}

int64_t PhysicalPositionSmoother::sinceStart() const {
  return clock_() - startTime_;
}

void PhysicalPositionSmoother::setFollowPosition(bool follow) {
  std::lock_guard guard(mutex_);
  followPosition_ = follow;
}

bool PhysicalPositionSmoother::followPosition() {
  std::lock_guard guard(mutex_);
  return followPosition_;
}

void PhysicalPositionSmoother::setFollowHeading(bool follow) {
  std::lock_guard guard(mutex_);
  followHeading_ = follow;
}

void PhysicalPositionSmoother::placeMarker(double x, double y, double heading) {
  // The view turns with the marker only while it follows both heading and position.
  renderer_->setCCPHeading(static_cast<float>(heading), followHeading_ && followPosition_);
  renderer_->setCCPPositionMercator(x, y, followPosition_ ? 1 : 0);
}

// The caller holds mutex_; restarting startTime_ makes later fix times count from the reset.
void PhysicalPositionSmoother::resetLocked() {
  animating_ = false;
  startTime_ = clock_();
  fixes_.clear();
  index_ = -1;
  lastStepTime_ = 0;
  playbackRate_ = 1.0;
}

void PhysicalPositionSmoother::reset() {
  std::lock_guard guard(mutex_);
  resetLocked();
}

bool PhysicalPositionSmoother::isAnimating() {
  std::lock_guard guard(mutex_);
  return animating_;
}

bool PhysicalPositionSmoother::isCaughtUp() {
  std::lock_guard guard(mutex_);
  return index_ < 0 || index_ == static_cast<int32_t>(fixes_.size()) - 1;
}

// Example: from index_ 0 with (dt, consumed) of (0, 0), (1e6, 4e5) and (1e6, 0), 1.6 s are
// pending.
double PhysicalPositionSmoother::pendingLag() const {
  double lag = 0;
  for (std::size_t i = index_ < 0 ? 0 : static_cast<std::size_t>(index_); i < fixes_.size(); ++i) {
    lag += fixes_[i].dt - fixes_[i].consumed;
  }
  return lag;
}

void PhysicalPositionSmoother::keepNewestFix() {
  Fix newest = fixes_.back();
  newest.vx = newest.vy = newest.headingRate = 0;
  newest.time = newest.dt = newest.consumed = 0;
  fixes_.assign(1, newest);
  placeMarker(newest.x, newest.y, newest.heading);
  index_ = 0;
  startTime_ = clock_();
  lastStepTime_ = 0;
}

// With index_ at 0 or -1 no played fix lies before it, so everything but the newest fix is dropped
// and the marker jumps there; otherwise the played fixes before index_ go.
void PhysicalPositionSmoother::trimFixes() {
  if (fixes_.size() <= kMaxFixes) {
    return;
  }
  if (index_ <= 0) {
    keepNewestFix();
    return;
  }
  fixes_.erase(fixes_.begin(), fixes_.begin() + index_);
  index_ = 0;
}

void PhysicalPositionSmoother::addFix(const GpsPosition& position) {
  if (renderer_ == nullptr) {
    return;
  }
  std::lock_guard guard(mutex_);
  const double heading = wrapHeading(position.course);
  const double x = position.x;
  const double y = position.y;
  double markerX = 0;
  double markerY = 0;
  renderer_->getCCPPositionMercator(markerX, markerY);
  // A jump empties fixes_, so the branch below records this position as a new first fix.
  if (std::hypot(markerX - x, markerY - y) > kJumpDistance || (markerX == 0 && markerY == 0)) {
    resetLocked();
    placeMarker(x, y, heading);
    VXRedrawFlags::instance().raise();
  } else {
    trimFixes();
  }
  Fix fix;
  fix.x = x;
  fix.y = y;
  fix.heading = heading;
  fix.id = sampleCounter_++;
  fix.time = static_cast<double>(sinceStart()) + 1;
  // The first fix is placed at once and restarts the rate and the step clock.
  if (fixes_.empty()) {
    fixes_.push_back(fix);
    index_ = 0;
    playbackRate_ = 1.0;
    lastStepTime_ = static_cast<double>(sinceStart());
    placeMarker(x, y, heading);
  } else {
    const Fix& last = fixes_.back();
    // Two positions within one microsecond still get a finite velocity.
    fix.dt = std::max(1.0, fix.time - last.time);
    // A gap over 10 s is played as one second: 300 units after 30 s give a velocity of 300 / 1e6
    // per microsecond.
    if (fix.dt > kLongGap) {
      fix.dt = kSecond;
    }
    fix.vx = (x - last.x) / fix.dt;
    fix.vy = (y - last.y) / fix.dt;
    // Turns go the short way: from 350 to 10, -340 becomes +20.
    double turn = heading - last.heading;
    if (std::fabs(turn) > 180.0) {
      turn += turn > 0 ? -360.0 : 360.0;
    }
    fix.headingRate = turn / fix.dt;
    // A fix moving under one unit and one degree per second is not kept; the next fix then
    // measures from the older kept one, so slow movement accumulates instead of being lost.
    const bool still =
        std::hypot(fix.vx, fix.vy) * kSecond < 1.0 && std::fabs(fix.headingRate * kSecond) < 1.0;
    if (!still) {
      fixes_.push_back(fix);
    }
  }
  // Playback starts only with an unplayed fix and at least a second pending; with two or more
  // fixes the step clock restarts so the first step's elapsed time counts from here.
  if (!animating_ && index_ < static_cast<int32_t>(fixes_.size()) - 1 &&
      pendingLag() >= kPlaybackThreshold) {
    if (fixes_.size() >= 2) {
      lastStepTime_ = static_cast<double>(sinceStart());
    }
    animating_ = true;
  }
}

// Moves from wherever the renderer holds the marker now, by velocity times time.
void PhysicalPositionSmoother::moveAlong(const Fix& fix, double microseconds) {
  double x = 0;
  double y = 0;
  renderer_->getCCPPositionMercator(x, y);
  const double heading = wrapHeading(renderer_->getCCPHeading() + fix.headingRate * microseconds);
  placeMarker(x + fix.vx * microseconds, y + fix.vy * microseconds, heading);
}

bool PhysicalPositionSmoother::step() {
  std::lock_guard guard(mutex_);
  if (!animating_ || renderer_ == nullptr) {
    return false;
  }
  const double now = static_cast<double>(sinceStart());
  const double elapsed = now - lastStepTime_;
  lastStepTime_ = now;
  const auto count = static_cast<int32_t>(fixes_.size());
  bool moved = false;
  if (count == 0) {
    index_ = -1;
  } else if (index_ == count - 1) {
    Fix& reached = fixes_[index_];
    reached.consumed = reached.dt;
    placeMarker(reached.x, reached.y, reached.heading);
  } else if (index_ == -1) {
    index_ = 0;
    fixes_[0].consumed = fixes_[0].dt;
    placeMarker(fixes_[0].x, fixes_[0].y, fixes_[0].heading);
    moved = true;
  } else {
    // Example: rate 1.2 and 33000 microseconds since the last step spend 39600 microseconds of
    // recorded movement, each fix taking at most its unplayed dt.
    double budget = playbackRate_ * elapsed;
    moved = true;
    while (budget > 0) {
      Fix& next = fixes_[index_ + 1];
      const double part = std::min(budget, next.dt - next.consumed);
      moveAlong(next, part);
      next.consumed += part;
      if (next.consumed >= next.dt) {
        // Snapping to the exact fix keeps rounding in the step-by-step movement from adding up.
        placeMarker(next.x, next.y, next.heading);
        ++index_;
        // At the newest fix any budget left is dropped.
        if (index_ >= count - 1) {
          break;
        }
      }
      budget -= part;
    }
  }
  if (index_ == count - 1) {
    animating_ = false;
    playbackRate_ = 1.0;
  } else if (index_ < count - 1) {
    const double lag = pendingLag();
    // Over 7 s behind, every pending fix is marked played and the marker jumps to the newest.
    if (lag > kGiveUpLag) {
      for (std::size_t i = index_ < 0 ? 0 : static_cast<std::size_t>(index_); i < fixes_.size();
           ++i) {
        fixes_[i].consumed = fixes_[i].dt;
      }
      index_ = count - 1;
      placeMarker(fixes_.back().x, fixes_.back().y, fixes_.back().heading);
      animating_ = false;
      playbackRate_ = 1.0;
    } else if (lag < kSlowDownLag) {
      playbackRate_ = std::max(1.0, playbackRate_ / kRateFactor);
    } else if (lag > kSpeedUpLag) {
      playbackRate_ = std::min(2.0, playbackRate_ * kRateFactor);
    }
  } else {
    playbackRate_ = std::max(1.0, playbackRate_ / kRateFactor);
  }
  return moved;
}
