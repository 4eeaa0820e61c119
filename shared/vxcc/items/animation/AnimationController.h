#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <vector>

#include "shared/vxcc/base/threads/PeriodicThread.h"
#include "shared/vxcc/items/animation/AnimationObject.h"
#include "shared/vxcc/items/animation/VXCCPAnimationInfo.h"
#include "shared/vxcc/view/VXViewState.h"

// What the controller's owner lends the animations.
struct AnimationCallbackRecord {
  AnimationObject::DrawFunction drawCcpPulse = nullptr;
  AnimationObject::DrawFunction drawCustomPoiAnimation = nullptr;
  AnimationObject::FinishFunction finishCustomPoiAnimation = nullptr;
  // The position marker's Mercator position; without it pulses stand at (0, 0) and ask for
  // no frame.
  void (*markerPosition)(void* owner, double& x, double& y) = nullptr;
};

// The running key-frame animations over the map (the marker pulse, arriving custom places)
// and the timer thread that advances them every 25 ms. The renderer owns one and is its
// opaque owner, handed to every callback: drawing and the places' arrival live beyond this
// folder. The timer starts with the renderer and ends in its shutdown.
//
// Locks: the marker slot's, then the list's, then an object's. Finish callbacks run with
// none held, so they may call into the place layer.
class AnimationController {
 public:
  static constexpr std::chrono::milliseconds kTickPeriod{25};
  // The animation type of the marker pulse; places arrive with 1 (drop) or 2 (pop).
  static constexpr int32_t kPulseType = 3;
  static constexpr int32_t kDropType = 1;
  static constexpr int32_t kPopType = 2;

  // The time in microseconds; the system clock unless a test gives its own.
  using Clock = std::function<double()>;
  using Callbacks = AnimationCallbackRecord;

  static double systemMicroseconds();

  explicit AnimationController(void* owner = nullptr, Callbacks callbacks = {},
                               Clock clock = &systemMicroseconds);
  // Stops the timer and drops the animations.
  ~AnimationController();
  AnimationController(const AnimationController&) = delete;
  AnimationController& operator=(const AnimationController&) = delete;

  // Starts the timer thread unless it runs; false when no thread could be created.
  bool start();
  // Ends the timer thread, waits for it and drops every animation without its finish
  // callback; safe to call twice.
  void stop();
  bool isRunning() const { return timer_.isRunning(); }
  std::size_t animationCount();

  // The first visible area of the latest frame (Mercator); the tick advances nothing while
  // it is empty (maximum below minimum), as it is before the first frame.
  void setVisibleArea(const MercatorBox& area);
  // Replaces the clock (tests and measurements); none restores the system clock.
  void setClock(Clock clock);

  // Lists and starts an object: refused for none, one listed already, key-frames of unequal
  // value counts and a looping animation of no length.
  bool add(const std::shared_ptr<AnimationObject>& object);
  // One step of the timer thread; answers whether it asked for a frame.
  bool tick();
  // GL thread, inside the frame: every listed object with a draw callback, idle ones too.
  void drawAll();

  // The marker pulse: 1 when started (type 3 only; a running pulse is stopped and replaced),
  // else 0 with the running pulse untouched.
  int startCcpAnimation(const VXCCPAnimationInfo& info);
  // 1 whenever the slot holds a pulse, also an ended one, which is stopped; 0 before any.
  int stopCcpAnimation();
  // Whether the latest pulse runs: the marker is then drawn by the pulse, not the frame.
  bool ccpAnimationRunning();
  // The arrival of a place whose record the payload holds, at its Mercator position:
  // type 1 drops in, 2 pops up, over `duration` ms (below 0 counts as 0). False, with nothing
  // started, for any other type.
  bool startCustomPoiAnimation(std::unique_ptr<AnimationPayload> payload, int32_t type,
                               int32_t easing, int32_t duration, double x, double y);
  // Marks the place's arrival as deleted and stops it; false when none is listed.
  bool stopCustomPoiAnimation(int32_t id);
  // Every arrival of a custom place marked deleted and stopped; answers how many were.
  std::size_t stopAllCustomPoiAnimations();
  // Whether an arrival of the place is listed and not deleted.
  bool customPoiAnimationRuns(int32_t id);

  // The objects in list order, for tests and measurements.
  std::vector<std::shared_ptr<AnimationObject>> snapshot();

 private:
  MercatorBox visibleArea();
  double now();
  void markerPosition(int32_t& x, int32_t& y) const;

  void* owner_;
  Callbacks callbacks_;
  std::mutex settingsLock_;
  Clock clock_;  // under settingsLock_
  std::mutex markerLock_;
  std::shared_ptr<AnimationObject> markerPulse_;  // under markerLock_
  std::shared_mutex lock_;
  std::vector<std::shared_ptr<AnimationObject>> animations_;  // under lock_
  MercatorBox visibleArea_;                                   // under settingsLock_
  PeriodicThread timer_;
};
