#pragma once

#include <memory>
#include <string>

#include "TSMapsFramework/TSMaps/Common/geometry/TSCoordinateRegion.h"
#include "platform/location/Location.h"
#include "platform/ui/Geometry.h"

// A rectangle of coordinates: the north-west corner (largest latitude, smallest
// longitude) and the south-east corner. It never wraps across the 180th meridian.
class TSBoundingBox {
 public:
  static std::shared_ptr<TSBoundingBox> boundingBoxWithTopLeftCoordinate(
      platform::Location topLeft, platform::Location bottomRight);
  // The box a map view of `size` points shows for the region; both corners (0, 0) while
  // the engine is not running.
  static std::shared_ptr<TSBoundingBox> boundingBoxForRegion(const TSCoordinateRegion& region,
                                                             platform::Size size);

  const platform::Location& topLeftCoordinate() const { return topLeftCoordinate_; }
  void setTopLeftCoordinate(platform::Location coordinate) { topLeftCoordinate_ = coordinate; }
  const platform::Location& bottomRightCoordinate() const { return bottomRightCoordinate_; }
  void setBottomRightCoordinate(platform::Location coordinate) {
    bottomRightCoordinate_ = coordinate;
  }

  // All four edges belong to the box.
  bool containsLocation(const platform::Location& location) const;
  // A new box, grown where needed so that it holds the location.
  std::shared_ptr<TSBoundingBox> boundingBoxIncludingLocation(
      const platform::Location& location) const;
  std::string description() const;

 private:
  platform::Location topLeftCoordinate_;
  platform::Location bottomRightCoordinate_;
};
