/*
 * Holds a polyline overlay's points and its two line widths, on top of TSOverlay's identifier,
 * colours and dot pattern. Setters store values unchecked, and the point list is moved in.
 */
#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "TSMapsFramework/TSMaps/Common/geometry/TSOverlay.h"
#include "platform/location/Location.h"

// A line through coordinates, drawn over the map.
class TSPolyline : public TSOverlay {
 public:
  static std::shared_ptr<TSPolyline> polyline() { return std::make_shared<TSPolyline>(); }

  const std::vector<platform::Location>& coordinates() const { return coordinates_; }
  void setCoordinates(std::vector<platform::Location> coordinates) {
    coordinates_ = std::move(coordinates);
  }
  int lineWidth() const { return lineWidth_; }
  void setLineWidth(int width) { lineWidth_ = width; }
  int backgroundLineWidth() const { return backgroundLineWidth_; }
  void setBackgroundLineWidth(int width) { backgroundLineWidth_ = width; }

 private:
  std::vector<platform::Location> coordinates_;
  int lineWidth_ = 5;
  // Starts at 0 and is stored as given, with no check against lineWidth.
  int backgroundLineWidth_ = 0;
};
