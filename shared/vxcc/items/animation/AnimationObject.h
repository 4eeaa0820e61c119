#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <shared_mutex>
#include <vector>

#include "shared/vxcc/items/animation/AnimationKeyFrame.h"

class AnimationObject;

// What an animation carries for its callbacks: the arriving place's own copy of its record,
// kept by the layer that made it. The controller only asks whose it is.
struct AnimationPayload {
  virtual ~AnimationPayload() = default;
  virtual int32_t subjectId() const = 0;
  // Its subject was deleted while it ran: the end must not show it.
  std::atomic<bool> deleted{false};
};

// One timed key-frame animation. Made idle and unlisted; key-frames are added while idle;
// the controller lists and starts it; it ends (idle again) after its last key-frame unless
// it loops, or when stopped, and is never restarted. Every field is read and written under
// lock(), the controller's list lock always taken first.
class AnimationObject {
 public:
  enum Kind : int32_t { kMarkerPulse = 0, kCustomPlace = 1 };
  enum State : int32_t { kIdle = 0, kRunning = 1 };
  // The draw callback runs on the GL thread with the object's read lock held; the finish
  // callback on the timer thread after the object left the list, with no lock held. Both
  // get the controller's owner.
  using DrawFunction = void (*)(const std::shared_ptr<AnimationObject>& object, void* owner);
  using FinishFunction = void (*)(AnimationObject& object, void* owner);

  AnimationObject(int32_t kind, int32_t type, int32_t easing, bool loop);
  AnimationObject(const AnimationObject&) = delete;
  AnimationObject& operator=(const AnimationObject&) = delete;

  // Refused (false) while running. The first key-frame is also the current one.
  bool addKeyFrame(const AnimationKeyFrame& keyFrame);
  // Idle with key-frames: current starts as the first key-frame. `now` in microseconds.
  void start(double now);
  // A listed, running object becomes idle at elapsed 0 (true); otherwise nothing changes.
  bool stop();
  // One step to `now` (microseconds): 0 when less than a microsecond passed; 1 when the
  // object moved, also when this step ended it (it then keeps its last values).
  int advance(double now);
  // current = from with every field moved `fraction` of the way to `to`.
  void interpolate(const AnimationKeyFrame& from, const AnimationKeyFrame& to, float fraction);

  std::shared_mutex& lock() const { return lock_; }
  // The rest read or write the fields; the caller holds lock() (read or write).
  const AnimationKeyFrame& current() const { return current_; }
  int32_t state() const { return state_; }
  bool running() const { return state_ == kRunning; }
  bool listed() const { return listed_; }
  int32_t kind() const { return kind_; }
  int32_t type() const { return type_; }
  int32_t easing() const { return easing_; }
  bool loops() const { return loop_; }
  uint32_t elapsed() const { return elapsed_; }
  uint32_t total() const { return total_; }
  double lastUpdate() const { return lastUpdate_; }
  const std::vector<AnimationKeyFrame>& keyFrames() const { return keyFrames_; }
  int32_t positionX() const { return positionX_; }
  int32_t positionY() const { return positionY_; }
  void setPosition(int32_t x, int32_t y) {
    positionX_ = x;
    positionY_ = y;
  }
  DrawFunction drawFunction() const { return draw_; }
  FinishFunction finishFunction() const { return finish_; }
  void setCallbacks(DrawFunction draw, FinishFunction finish) {
    draw_ = draw;
    finish_ = finish;
  }
  AnimationPayload* payload() const { return payload_.get(); }
  void setPayload(std::unique_ptr<AnimationPayload> payload) { payload_ = std::move(payload); }
  // The finish callback takes the payload over; the object keeps none.
  std::unique_ptr<AnimationPayload> takePayload() { return std::move(payload_); }

  // Locking versions for other threads and tests.
  bool isRunning() const;
  bool isListed() const;
  AnimationKeyFrame currentCopy() const;

 private:
  friend class AnimationController;

  // Whether the controller may list it: a looping animation of no length would wrap by
  // dividing by 0, and every key-frame must animate as many items as the first.
  bool listable() const;
  void startLocked(double now);

  mutable std::shared_mutex lock_;
  std::vector<AnimationKeyFrame> keyFrames_;
  int32_t state_ = kIdle;
  AnimationKeyFrame current_;
  uint32_t elapsed_ = 0;
  uint32_t total_ = 0;
  double lastUpdate_ = 0.0;  // microseconds
  bool listed_ = false;
  bool loop_ = false;
  std::unique_ptr<AnimationPayload> payload_;
  int32_t kind_ = kMarkerPulse;
  int32_t easing_ = 0;
  int32_t type_ = 0;
  int32_t positionX_ = 0;
  int32_t positionY_ = 0;
  DrawFunction draw_ = nullptr;
  FinishFunction finish_ = nullptr;
};
