/*
 * Owns the animation timer thread and the animation list guarded by lock_. The destructor calls
 * stop, which ends the timer before clearing the list and the marker animation under the lock.
 */
#include "shared/vxcc/items/AnimationController.h"

AnimationController::AnimationController() : timer_("animationTimer", kTickPeriod, nullptr) {}

AnimationController::~AnimationController() {
  stop();
}

bool AnimationController::start() {
  return timer_.isRunning() || timer_.start();
}

void AnimationController::stop() {
  timer_.stop();
  std::lock_guard guard(lock_);
  animations_.clear();
  markerAnimation_.reset();
}

std::size_t AnimationController::animationCount() {
  std::lock_guard guard(lock_);
  return animations_.size();
}
