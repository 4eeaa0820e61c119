#pragma once

#include <memory>
#include <utility>
#include <vector>

// The geometry of the junction a visual advice image shows: the kit's copy of the engine's
// crossing descriptor, field for field.
class TSCrossingDescriptor {
 public:
  int crossingType() const { return crossingType_; }
  void setCrossingType(int value) { crossingType_ = value; }
  // Angle of the road the route takes out of the junction.
  float routeAngle() const { return routeAngle_; }
  void setRouteAngle(float value) { routeAngle_ = value; }
  bool turnToRight() const { return turnToRight_; }
  void setTurnToRight(bool value) { turnToRight_ = value; }
  // Traffic keeps to the left.
  bool directionUK() const { return directionUK_; }
  void setDirectionUK(bool value) { directionUK_ = value; }
  const std::vector<float>& allowedRoutesAngles() const { return allowedRoutesAngles_; }
  void setAllowedRoutesAngles(std::vector<float> value) { allowedRoutesAngles_ = std::move(value); }
  const std::vector<float>& forbiddenRoutesAngles() const { return forbiddenRoutesAngles_; }
  void setForbiddenRoutesAngles(std::vector<float> value) {
    forbiddenRoutesAngles_ = std::move(value);
  }
  std::vector<float>& allowedRoutesAngles() { return allowedRoutesAngles_; }
  std::vector<float>& forbiddenRoutesAngles() { return forbiddenRoutesAngles_; }

 private:
  int crossingType_ = 0;
  float routeAngle_ = 0.0f;
  bool turnToRight_ = false;
  bool directionUK_ = false;
  std::vector<float> allowedRoutesAngles_{};
  std::vector<float> forbiddenRoutesAngles_{};
};
