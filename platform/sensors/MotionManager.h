#pragma once

namespace platform {

// The device's motion sensors: acceleration, rotation rate and attitude.
// This machine has no such device: the object is only held, and does nothing.
class MotionManager {
 public:
  MotionManager();
  ~MotionManager();
  MotionManager(const MotionManager&) = delete;
  MotionManager& operator=(const MotionManager&) = delete;
};

}  // namespace platform
