/*
 * Holds a polygon overlay's corner coordinates, border width and mask settings, on top of
 * TSOverlay's identifier, colours and dot pattern. Setters store each value as given, with no
 * checks, and the coordinate list is moved in rather than copied.
 */
#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "TSMapsFramework/TSMaps/Common/geometry/TSOverlay.h"
#include "platform/location/Location.h"

// An area bounded by coordinates, drawn over the map; as a mask it covers the map
// outside it instead.
class TSPolygon : public TSOverlay {
 public:
  static std::shared_ptr<TSPolygon> polygon() { return std::make_shared<TSPolygon>(); }

  const std::vector<platform::Location>& coordinates() const { return coordinates_; }
  // Taking the vector by value and moving it lets a caller hand over a temporary list without a
  // copy.
  void setCoordinates(std::vector<platform::Location> coordinates) {
    coordinates_ = std::move(coordinates);
  }
  int borderWidth() const { return borderWidth_; }
  void setBorderWidth(int width) { borderWidth_ = width; }
  bool isMask() const { return isMask_; }
  void setIsMask(bool mask) { isMask_ = mask; }
  float maskedObjectScale() const { return maskedObjectScale_; }
  void setMaskedObjectScale(float scale) { maskedObjectScale_ = scale; }

 private:
  std::vector<platform::Location> coordinates_;
  // The border starts at 5, whereas TSCircle's starts at 0.
  int borderWidth_ = 5;
  bool isMask_ = false;
  float maskedObjectScale_ = 0;
};
