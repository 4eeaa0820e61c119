#pragma once

#include <memory>
#include <utility>

#include "platform/location/Location.h"

// An intermediate point of a route request.
class TSViaPoint {
 public:
  static std::shared_ptr<TSViaPoint> viaPoint() { return std::make_shared<TSViaPoint>(); }

  // The caller's id of the via point; used to remove it and to insert after it.
  int identifier() const { return identifier_; }
  void setIdentifier(int value) { identifier_ = value; }
  const platform::Location& coordinate() const { return coordinate_; }
  void setCoordinate(platform::Location value) { coordinate_ = std::move(value); }
  static std::shared_ptr<TSViaPoint> viaPoint(int identifier, platform::Location coordinate) {
    auto point = viaPoint();
    point->setIdentifier(identifier);
    point->setCoordinate(coordinate);
    return point;
  }

 private:
  int identifier_ = -1;
  platform::Location coordinate_{};
};
