#pragma once

#include <memory>
#include <string>

// The camera of the tilted 3-D view; the defaults are also what the engine gets when a
// map view's settings hold no camera settings.
class TSCameraSettings {
 public:
  static std::shared_ptr<TSCameraSettings> cameraSettings() {
    return std::make_shared<TSCameraSettings>();
  }
  static std::shared_ptr<TSCameraSettings> cameraSettingsWithCenter(float center, float tilt,
                                                                    float distance);

  float center() const { return center_; }
  void setCenter(float center) { center_ = center; }
  float tilt() const { return tilt_; }
  void setTilt(float tilt) { tilt_ = tilt; }
  float distance() const { return distance_; }
  void setDistance(float distance) { distance_ = distance; }

  std::string description() const;

 private:
  float center_ = 0.3f;
  float tilt_ = 15.0f;
  float distance_ = 144.0f;
};
