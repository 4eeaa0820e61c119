/*
 * Holds an animation's type, easing and duration as plain numbers, all zero when made by the
 * factory. defaultAnimationSettings builds on that factory, so its easing stays at the member
 * default of zero.
 */
#pragma once

#include <memory>
#include <utility>

// How the engine animates a change: its type, easing and duration in milliseconds.
class TSAnimationSettings {
 public:
  static std::shared_ptr<TSAnimationSettings> animationSettings() {
    return std::make_shared<TSAnimationSettings>();
  }
  // Virtual, so subclasses such as the current-position pulse are destroyed fully through a base
  // pointer.
  virtual ~TSAnimationSettings() = default;

  int animationType() const { return animationType_; }
  void setAnimationType(int value) { animationType_ = value; }
  int animationEasingType() const { return animationEasingType_; }
  void setAnimationEasingType(int value) { animationEasingType_ = value; }
  int duration() const { return duration_; }
  void setDuration(int value) { duration_ = value; }
  // Type 1, easing 0, 300 ms.
  static std::shared_ptr<TSAnimationSettings> defaultAnimationSettings() {
    auto settings = animationSettings();
    settings->setAnimationType(1);
    settings->setDuration(300);
    return settings;
  }

 private:
  int animationType_ = 0;
  int animationEasingType_ = 0;
  int duration_ = 0;
};
