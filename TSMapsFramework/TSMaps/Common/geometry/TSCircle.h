#pragma once

#include <memory>

#include "TSMapsFramework/TSMaps/Common/geometry/TSOverlay.h"
#include "platform/location/Location.h"

// A circle around a coordinate, drawn over the map as a polygon of `numberOfPoints`
// corners; as a mask it covers the map outside it instead.
class TSCircle : public TSOverlay {
 public:
  static std::shared_ptr<TSCircle> circle() { return std::make_shared<TSCircle>(); }

  const platform::Location& centerCoordinate() const { return centerCoordinate_; }
  void setCenterCoordinate(platform::Location center) { centerCoordinate_ = center; }
  float radius() const { return radius_; }
  void setRadius(float radius) { radius_ = radius; }
  int borderWidth() const { return borderWidth_; }
  void setBorderWidth(int width) { borderWidth_ = width; }
  bool isMask() const { return isMask_; }
  void setIsMask(bool mask) { isMask_ = mask; }
  float maskedObjectScale() const { return maskedObjectScale_; }
  void setMaskedObjectScale(float scale) { maskedObjectScale_ = scale; }
  int numberOfPoints() const { return numberOfPoints_; }
  void setNumberOfPoints(int points) { numberOfPoints_ = points; }

 private:
  platform::Location centerCoordinate_;
  float radius_ = 0;
  int borderWidth_ = 0;
  bool isMask_ = false;
  float maskedObjectScale_ = 0;
  int numberOfPoints_ = 0;
};
