#pragma once

#include <memory>
#include <utility>

// One entry of automatic zoom during navigation: the zoom level of a speed range.
class TSZoomLevelConfiguration {
 public:
  static std::shared_ptr<TSZoomLevelConfiguration> zoomLevelConfiguration() {
    return std::make_shared<TSZoomLevelConfiguration>();
  }

  float minimumSpeed() const { return minimumSpeed_; }
  void setMinimumSpeed(float value) { minimumSpeed_ = value; }
  float maximumSpeed() const { return maximumSpeed_; }
  void setMaximumSpeed(float value) { maximumSpeed_ = value; }
  float zoomLevel() const { return zoomLevel_; }
  void setZoomLevel(float value) { zoomLevel_ = value; }

 private:
  float minimumSpeed_ = 0.0f;
  float maximumSpeed_ = 0.0f;
  float zoomLevel_ = 0.0f;
};
