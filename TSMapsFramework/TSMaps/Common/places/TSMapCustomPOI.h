#pragma once

#include <memory>
#include <string>

#include "platform/location/Location.h"

// A custom place the caller puts on the map, and what a tap on a custom place that is no
// annotation reports. The numbers are the engine's own and pass to it unchanged.
class TSMapCustomPOI {
 public:
  static std::shared_ptr<TSMapCustomPOI> mapCustomPOI() {
    return std::make_shared<TSMapCustomPOI>();
  }

  int identifier() const { return identifier_; }
  void setIdentifier(int identifier) { identifier_ = identifier; }
  const platform::Location& coordinate() const { return coordinate_; }
  void setCoordinate(platform::Location coordinate) { coordinate_ = coordinate; }
  int categoryID() const { return categoryID_; }
  void setCategoryID(int categoryID) { categoryID_ = categoryID; }
  int minZoomLevel() const { return minZoomLevel_; }
  void setMinZoomLevel(int level) { minZoomLevel_ = level; }
  int type() const { return type_; }
  void setType(int type) { type_ = type; }

  std::string description() const;

 private:
  int identifier_ = 0;
  platform::Location coordinate_;
  int categoryID_ = 0;
  int minZoomLevel_ = 0;
  int type_ = 0;
};
