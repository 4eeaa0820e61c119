#pragma once

#include <chrono>
#include <memory>
#include <mutex>
#include <vector>

#include "shared/vxcc/base/PeriodicThread.h"

class AnimationObject;

// The running key-frame animations over the map (the marker pulse, arriving custom places)
// and the timer thread that advances them every 25 ms. The renderer owns one; the timer
// starts with the renderer and ends in its shutdown.
class AnimationController {
 public:
  static constexpr std::chrono::milliseconds kTickPeriod{25};

  AnimationController();
  // Stops the timer and drops the animations.
  ~AnimationController();
  AnimationController(const AnimationController&) = delete;
  AnimationController& operator=(const AnimationController&) = delete;

  // Starts the timer thread unless it runs; false when no thread could be created.
  bool start();
  // Ends the timer thread, waits for it and drops every animation; safe to call twice.
  void stop();
  bool isRunning() const { return timer_.isRunning(); }
  std::size_t animationCount();

 private:
  std::mutex lock_;
  std::vector<std::shared_ptr<AnimationObject>> animations_;  // under lock_
  std::shared_ptr<AnimationObject> markerAnimation_;          // under lock_
  PeriodicThread timer_;
};
