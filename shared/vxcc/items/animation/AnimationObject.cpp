/*
 * Computes one animation's state from elapsed time. Key-frames are added while idle, building a
 * saturated total, and start stamps the time. Each advance turns the time since the last step into
 * whole milliseconds, then ends or wraps at the total. It finds the key-frame span holding the
 * elapsed time and interpolates current_ through the easing function. Each method that touches
 * fields takes the object's own lock, apart from startLocked and interpolate, which leave that to
 * their caller.
 */
#include "shared/vxcc/items/animation/AnimationObject.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <mutex>

#include "shared/vxcc/base/easing/Easing.h"

namespace {

// Whole milliseconds of a step, saturating: a clock jump never wraps the elapsed time.
uint32_t addWholeMilliseconds(uint32_t elapsed, double milliseconds) {
  // E.g. elapsed 4294967000 plus 1000 ms gives the maximum instead of wrapping to a small value.
  const double sum = static_cast<double>(elapsed) + std::floor(milliseconds);
  const auto most = static_cast<double>(std::numeric_limits<uint32_t>::max());
  return sum >= most ? std::numeric_limits<uint32_t>::max() : static_cast<uint32_t>(sum);
}

float lerp(float from, float to, float fraction) {
  return from + fraction * (to - from);
}

}  // namespace

AnimationObject::AnimationObject(int32_t kind, int32_t type, int32_t easing, bool loop)
    : loop_(loop), kind_(kind), easing_(easing), type_(type) {}

bool AnimationObject::addKeyFrame(const AnimationKeyFrame& keyFrame) {
  std::unique_lock guard(lock_);
  if (state_ == kRunning) {
    return false;
  }
  // The sum is taken in 64 bits and capped, so long key-frames cannot wrap the total.
  total_ = static_cast<uint32_t>(std::min<uint64_t>(
      static_cast<uint64_t>(total_) + keyFrame.duration, std::numeric_limits<uint32_t>::max()));
  keyFrames_.push_back(keyFrame);
  if (keyFrames_.size() == 1) {
    current_ = keyFrame;
  }
  return true;
}

void AnimationObject::start(double now) {
  std::unique_lock guard(lock_);
  startLocked(now);
}

void AnimationObject::startLocked(double now) {
  lastUpdate_ = now;
  // Only an idle object resets to its first key-frame; starting a running one just re-stamps the
  // time.
  if (state_ == kIdle && !keyFrames_.empty()) {
    current_ = keyFrames_.front();
  }
  state_ = kRunning;
}

bool AnimationObject::stop() {
  std::unique_lock guard(lock_);
  if (!listed_ || state_ != kRunning) {
    return false;
  }
  elapsed_ = 0;
  state_ = kIdle;
  return true;
}

int AnimationObject::advance(double now) {
  std::unique_lock guard(lock_);
  // Converts microseconds to milliseconds, so 0.001 is one microsecond.
  const double step = (now - lastUpdate_) / 1000.0;
  // Also a clock that went back, or a NaN time: nothing moves.
  if (!(step >= 0.001)) {
    return 0;
  }
  lastUpdate_ = now;
  elapsed_ = addWholeMilliseconds(elapsed_, step);
  if (elapsed_ > total_) {
    // A non-looping animation ends idle at 0 before interpolating, keeping the previous step's
    // values; a looping one wraps, e.g. total 800 and elapsed 850 continue at 50.
    if (!loop_ || total_ == 0) {
      elapsed_ = 0;
      state_ = kIdle;
      return 1;
    }
    elapsed_ %= total_;
  }
  if (keyFrames_.empty()) {
    return 1;
  }
  // Finds the first key-frame whose running end reaches the elapsed time; e.g. durations 300 and
  // 500 with elapsed 100 give from 0, sum 300 and fraction 1 − 200/300 = 1/3 toward key-frame 1.
  // The last key-frame interpolates toward the first.
  std::size_t from = keyFrames_.size() - 1;
  uint64_t sum = 0;
  for (std::size_t i = 0; i < keyFrames_.size(); ++i) {
    sum += keyFrames_[i].duration;
    if (sum >= elapsed_) {
      from = i;
      break;
    }
  }
  const std::size_t to = from + 1 < keyFrames_.size() ? from + 1 : 0;
  const uint32_t duration = keyFrames_[from].duration;
  // A key-frame of no length is passed in one step.
  const float fraction =
      duration == 0 ? 1.0f
                    : 1.0f - static_cast<float>(sum - elapsed_) / static_cast<float>(duration);
  interpolate(keyFrames_[from], keyFrames_[to],
              static_cast<float>(ease(easing_, static_cast<double>(fraction))));
  return 1;
}

void AnimationObject::interpolate(const AnimationKeyFrame& from, const AnimationKeyFrame& to,
                                  float fraction) {
  current_ = from;
  // Only as many values as both key-frames have are interpolated; any further values of `from` are
  // copied unchanged.
  const std::size_t count = std::min(from.values.size(), to.values.size());
  for (std::size_t j = 0; j < count; ++j) {
    const AnimationValue& a = from.values[j];
    const AnimationValue& b = to.values[j];
    AnimationValue& out = current_.values[j];
    out.scale = lerp(a.scale, b.scale, fraction);
    out.verticalFactor = lerp(a.verticalFactor, b.verticalFactor, fraction);
    for (std::size_t c = 0; c < out.color.size(); ++c) {
      out.color[c] = lerp(a.color[c], b.color[c], fraction);
    }
  }
}

bool AnimationObject::listable() const {
  if (loop_ && total_ == 0) {
    return false;
  }
  return std::all_of(keyFrames_.begin(), keyFrames_.end(), [&](const AnimationKeyFrame& frame) {
    return frame.values.size() == keyFrames_.front().values.size();
  });
}

bool AnimationObject::isRunning() const {
  std::shared_lock guard(lock_);
  return state_ == kRunning;
}

bool AnimationObject::isListed() const {
  std::shared_lock guard(lock_);
  return listed_;
}

AnimationKeyFrame AnimationObject::currentCopy() const {
  std::shared_lock guard(lock_);
  return current_;
}
