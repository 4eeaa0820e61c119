/*
 * Keeps the shared list of key-frame animations and advances it from a periodic timer thread. Each
 * 25 ms tick reads the clock and the visible area, advances every running object, and asks for a
 * frame when one moved inside an enlarged view box. It then drops idle objects and runs their
 * finish callbacks with no lock held. The GL thread draws the same list through drawAll under read
 * locks. The marker pulse is also held in its own slot so a new pulse can stop the old one, while
 * custom place arrivals are found again by their payload's subject id.
 */
#include "shared/vxcc/items/animation/AnimationController.h"

#include <algorithm>
#include <array>
#include <ctime>
#include <utility>

#include "shared/vxcc/base/callbacks/VXRedrawFlags.h"
#include "shared/vxcc/base/easing/Easing.h"
#include "shared/vxcc/base/numbers/SaturatingTruncate.h"

namespace {

// The test box: the visible box enlarged 1.25 times about its centre, per axis.
void enlargedAxis(int32_t low, int32_t high, int32_t& outLow, int32_t& outHigh) {
  // The sum is taken in 64 bits so two large coordinates cannot overflow; e.g. 0..1000 gives
  // centre 500 and half 625, so the test box runs from -125 to 1125.
  const int64_t centre = (static_cast<int64_t>(low) + high) / 2;
  const double half = static_cast<double>(static_cast<int64_t>(high) - low) * 0.5 * 1.25;
  outLow = saturatingTruncate(static_cast<double>(centre) - half);
  outHigh = saturatingTruncate(static_cast<double>(centre) + half);
}

// Every key-frame built here animates exactly one item, so all of them pass listable's equal-count
// check.
AnimationKeyFrame keyFrame(float scale, float verticalFactor, std::array<float, 4> color,
                           uint32_t duration) {
  AnimationKeyFrame frame;
  frame.values.push_back(AnimationValue{scale, verticalFactor, color});
  frame.duration = duration;
  return frame;
}

}  // namespace

double AnimationController::systemMicroseconds() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  // The integer division drops the sub-microsecond part of the nanoseconds before the sum.
  return static_cast<double>(now.tv_sec) * 1e6 + static_cast<double>(now.tv_nsec / 1000);
}

// A null clock falls back to the system clock; the timer is declared last, so it is built after
// every member tick reads.
AnimationController::AnimationController(void* owner, Callbacks callbacks, Clock clock)
    : owner_(owner),
      callbacks_(callbacks),
      clock_(clock ? std::move(clock) : Clock(&systemMicroseconds)),
      timer_("animationTimer", kTickPeriod, [this] { tick(); }) {}

AnimationController::~AnimationController() {
  // The thread is ended here explicitly, so no tick is left running while the other members are
  // destroyed.
  stop();
}

bool AnimationController::start() {
  // Short-circuit: a running timer is left alone, so a second call never creates a second thread.
  return timer_.isRunning() || timer_.start();
}

void AnimationController::stop() {
  // The timer stops first so no tick runs while the list is emptied; dropped objects only lose
  // their listed flag, keep their state, and get no finish callback.
  timer_.stop();
  std::vector<std::shared_ptr<AnimationObject>> dropped;
  {
    std::unique_lock guard(lock_);
    // The shared pointers move out under the lock, and the objects are released only when
    // `dropped` goes out of scope, after the lock is gone.
    dropped.swap(animations_);
    for (const auto& object : dropped) {
      std::unique_lock objectGuard(object->lock_);
      object->listed_ = false;
    }
  }
}

std::size_t AnimationController::animationCount() {
  std::shared_lock guard(lock_);
  return animations_.size();
}

void AnimationController::setVisibleArea(const MercatorBox& area) {
  std::lock_guard guard(settingsLock_);
  visibleArea_ = area;
}

MercatorBox AnimationController::visibleArea() {
  std::lock_guard guard(settingsLock_);
  return visibleArea_;
}

void AnimationController::setClock(Clock clock) {
  std::lock_guard guard(settingsLock_);
  clock_ = clock ? std::move(clock) : Clock(&systemMicroseconds);
}

double AnimationController::now() {
  std::lock_guard guard(settingsLock_);
  // The clock runs under settingsLock_, so setClock cannot replace it mid-call.
  return clock_();
}

void AnimationController::markerPosition(int32_t& x, int32_t& y) const {
  double mx = 0.0;
  double my = 0.0;
  if (callbacks_.markerPosition != nullptr) {
    // Without the callback the position stays (0, 0), which tick treats as no position and never
    // redraws for.
    callbacks_.markerPosition(owner_, mx, my);
  }
  x = saturatingTruncate(mx);
  y = saturatingTruncate(my);
}

bool AnimationController::add(const std::shared_ptr<AnimationObject>& object) {
  // This is a cheap refusal before any list lock; the check is repeated below under both locks
  // because another thread may list the object in between.
  if (object == nullptr || object->isListed()) {
    return false;
  }
  // The clock is read before the list lock, so settingsLock_ is never taken inside lock_.
  const double startTime = now();
  std::unique_lock guard(lock_);
  std::unique_lock objectGuard(object->lock_);
  if (object->listed_ || !object->listable()) {
    return false;
  }
  animations_.push_back(object);
  object->listed_ = true;
  // startLocked is used because the object lock is already held here.
  object->startLocked(startTime);
  return true;
}

bool AnimationController::tick() {
  const double time = now();
  const MercatorBox area = visibleArea();
  // Before the first frame nothing advances and lastUpdate_ keeps the start time, so the first
  // real tick covers all the time since add.
  if (area.maxX < area.minX || area.maxY < area.minY) {
    return false;
  }
  bool redraw = false;
  bool idleSeen = false;
  {
    std::shared_lock guard(lock_);
    if (animations_.empty()) {
      return false;
    }
    int32_t minX = 0;
    int32_t maxX = 0;
    int32_t minY = 0;
    int32_t maxY = 0;
    enlargedAxis(area.minX, area.maxX, minX, maxX);
    enlargedAxis(area.minY, area.maxY, minY, maxY);
    for (const auto& object : animations_) {
      // Idle objects are only noted here, because removing them needs the write lock. An object
      // that ends during this pass was still running at this check, so it leaves the list on a
      // later tick.
      if (!object->isRunning()) {
        idleSeen = true;
        continue;
      }
      // A result of 0 means under a microsecond passed, and such an object cannot ask for a frame.
      if (object->advance(time) != 1) {
        continue;
      }
      std::unique_lock objectGuard(object->lock_);
      if (object->type_ == kPulseType) {
        // The pulse follows the marker: its position is re-read from the owner on each step that
        // moved it, with the object lock held.
        markerPosition(object->positionX_, object->positionY_);
      }
      const int32_t x = object->positionX_;
      const int32_t y = object->positionY_;
      // (0, 0) counts as no position; with the box from 0..1000 per axis, an object at (1100, 500)
      // asks for a frame and one at (1200, 500) does not.
      if ((x != 0 || y != 0) && x >= minX && x <= maxX && y >= minY && y <= maxY) {
        redraw = true;
      }
    }
  }
  std::vector<std::shared_ptr<AnimationObject>> removed;
  if (idleSeen) {
    std::unique_lock guard(lock_);
    // Only objects idle at this point go; objects added since the read pass are running and stay.
    std::erase_if(animations_, [&](const std::shared_ptr<AnimationObject>& object) {
      std::unique_lock objectGuard(object->lock_);
      if (object->state_ != AnimationObject::kIdle) {
        return false;
      }
      object->listed_ = false;
      removed.push_back(object);
      return true;
    });
  }
  // Finish callbacks run after both locks are released, so they may call into the controller or
  // the place layer.
  for (const auto& object : removed) {
    if (const AnimationObject::FinishFunction finish = object->finishFunction()) {
      finish(*object, owner_);
    }
  }
  if (redraw) {
    VXRedrawFlags::instance().raiseAnimationStep();
  }
  return redraw;
}

void AnimationController::drawAll() {
  std::shared_lock guard(lock_);
  for (const auto& object : animations_) {
    // Read locks only, so drawing can overlap the timer's read pass; the callback gets the shared
    // pointer and the owner.
    std::shared_lock objectGuard(object->lock_);
    if (object->draw_ != nullptr) {
      object->draw_(object, owner_);
    }
  }
}

int AnimationController::startCcpAnimation(const VXCCPAnimationInfo& info) {
  if (info.animationType != kPulseType) {
    return 0;
  }
  auto pulse = std::make_shared<AnimationObject>(AnimationObject::kMarkerPulse, info.animationType,
                                                 kEaseLinear, info.continuous);
  pulse->setCallbacks(callbacks_.drawCcpPulse, nullptr);
  const VXColor& c = info.color;
  // Frame 0 is the marker size at full alpha for `duration`; frame 1 is `span` times the size at
  // the info's alpha for `fadeOutTime`, a period in which advance moves from frame 1 back toward
  // frame 0. E.g. duration 600 and fadeOutTime 400: at 800 ms the scale is halfway from span back
  // to 1, and at 1000 ms it is at frame 0.
  pulse->addKeyFrame(keyFrame(1.0f, 0.0f, {c.red, c.green, c.blue, 1.0f}, info.duration));
  pulse->addKeyFrame(
      keyFrame(info.span, 0.0f, {c.red, c.green, c.blue, c.alpha}, info.fadeOutTime));
  // Refused before the running pulse is touched: a looping pulse of no length would wrap by
  // dividing by 0.
  if (!pulse->listable()) {
    return 0;
  }
  int32_t x = 0;
  int32_t y = 0;
  // The owner's callback runs before the marker lock is taken.
  markerPosition(x, y);
  pulse->setPosition(x, y);
  // The marker lock is held across add, giving the documented order of slot lock, then list lock,
  // then object lock.
  std::lock_guard marker(markerLock_);
  if (markerPulse_ != nullptr) {
    // stop only idles the old pulse, and tick removes it from the list later.
    markerPulse_->stop();
  }
  markerPulse_ = pulse;
  return add(pulse) ? 1 : 0;
}

int AnimationController::stopCcpAnimation() {
  // This returns 1 even for a pulse that already ended, in which case stop changes nothing.
  std::lock_guard marker(markerLock_);
  if (markerPulse_ == nullptr) {
    return 0;
  }
  markerPulse_->stop();
  return 1;
}

bool AnimationController::ccpAnimationRunning() {
  std::lock_guard marker(markerLock_);
  return markerPulse_ != nullptr && markerPulse_->isRunning();
}

bool AnimationController::startCustomPoiAnimation(std::unique_ptr<AnimationPayload> payload,
                                                  int32_t type, int32_t easing, int32_t duration,
                                                  double x, double y) {
  if (payload == nullptr || (type != kDropType && type != kPopType)) {
    return false;
  }
  auto arrival =
      std::make_shared<AnimationObject>(AnimationObject::kCustomPlace, type, easing, false);
  arrival->setCallbacks(callbacks_.drawCustomPoiAnimation, callbacks_.finishCustomPoiAnimation);
  arrival->setPayload(std::move(payload));
  arrival->setPosition(saturatingTruncate(x), saturatingTruncate(y));
  // Negative durations clamp to 0; e.g. -50 gives a first key-frame of no length, passed in one
  // step.
  const auto first = static_cast<uint32_t>(std::max(0, duration));
  const std::array<float, 4> white{1.0f, 1.0f, 1.0f, 1.0f};
  // Drop: the icon starts above the top at full size and falls into place while shrinking to 0.75,
  // then returns to 1 in 20 ms. Pop: it grows from 0.1 to 1.1, then settles to 1 in 20 ms.
  if (type == kDropType) {
    arrival->addKeyFrame(keyFrame(1.0f, -0.2f, white, first));
    arrival->addKeyFrame(keyFrame(0.75f, 1.0f, white, 20));
  } else {
    arrival->addKeyFrame(keyFrame(0.1f, 1.0f, white, first));
    arrival->addKeyFrame(keyFrame(1.1f, 1.0f, white, 20));
  }
  // This closing key-frame has no length: a step that lands on elapsed equal to total shows its
  // values, and a step past total ends the animation with its last values.
  arrival->addKeyFrame(keyFrame(1.0f, 1.0f, white, 0));
  return add(arrival);
}

bool AnimationController::stopCustomPoiAnimation(int32_t id) {
  std::shared_lock guard(lock_);
  for (const auto& object : animations_) {
    {
      // The object lock is released before stop, which takes the same lock itself.
      std::unique_lock objectGuard(object->lock_);
      if (object->kind_ != AnimationObject::kCustomPlace || object->payload_ == nullptr ||
          object->payload_->subjectId() != id) {
        continue;
      }
      // The flag is set even when the arrival already ended but is still listed, so it precedes
      // any later finish callback.
      object->payload_->deleted.store(true);
    }
    object->stop();
    // Only the first listed arrival with this id is handled.
    return true;
  }
  return false;
}

std::size_t AnimationController::stopAllCustomPoiAnimations() {
  std::shared_lock guard(lock_);
  std::size_t stopped = 0;
  for (const auto& object : animations_) {
    {
      std::unique_lock objectGuard(object->lock_);
      if (object->kind_ != AnimationObject::kCustomPlace || object->payload_ == nullptr) {
        continue;
      }
      object->payload_->deleted.store(true);
    }
    object->stop();
    // An arrival is counted even when stop changed nothing because it had already ended but was
    // still listed.
    ++stopped;
  }
  return stopped;
}

bool AnimationController::customPoiAnimationRuns(int32_t id) {
  std::shared_lock guard(lock_);
  // An arrival that ended but that tick has not yet removed still counts unless it is marked
  // deleted.
  return std::any_of(animations_.begin(), animations_.end(), [id](const auto& object) {
    std::shared_lock objectGuard(object->lock_);
    return object->kind_ == AnimationObject::kCustomPlace && object->payload_ != nullptr &&
           object->payload_->subjectId() == id && !object->payload_->deleted.load();
  });
}

std::vector<std::shared_ptr<AnimationObject>> AnimationController::snapshot() {
  std::shared_lock guard(lock_);
  // Copies the pointers under the read lock; the objects themselves are shared.
  return animations_;
}
