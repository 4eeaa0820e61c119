/*
 * Builds and queries a latitude and longitude box held as a top-left and a bottom-right corner.
 * boundingBoxWithTopLeftCoordinate is the factory the other methods reuse, and
 * boundingBoxForRegion hands the sizing to TSUtils::boundingBoxWithLocation after scaling to
 * pixels. containsLocation takes the top-left corner as having the larger latitude and the smaller
 * longitude. boundingBoxIncludingLocation relies on containsLocation and returns a new, possibly
 * grown box, leaving the receiver unchanged.
 */
#include "TSMapsFramework/TSMaps/Common/geometry/TSBoundingBox.h"

#include "TSMapsFramework/TSMaps/Common/log/TSFormat.h"
#include "TSMapsFramework/TSMaps/Common/bridge/TSUtils.h"
#include "platform/ui/Screen.h"

std::shared_ptr<TSBoundingBox> TSBoundingBox::boundingBoxWithTopLeftCoordinate(
    platform::Location topLeft, platform::Location bottomRight) {
  auto box = std::make_shared<TSBoundingBox>();
  box->topLeftCoordinate_ = topLeft;
  box->bottomRightCoordinate_ = bottomRight;
  return box;
}

std::shared_ptr<TSBoundingBox> TSBoundingBox::boundingBoxForRegion(const TSCoordinateRegion& region,
                                                                   platform::Size size) {
  // The size is in points, and the engine needs pixels: 320×480 at scale 2 becomes 640×960.
  const double scale = platform::Screen::main().scale();
  return TSUtils::boundingBoxWithLocation(region.center, {size.width * scale, size.height * scale},
                                          region.zoomLevel);
}

bool TSBoundingBox::containsLocation(const platform::Location& location) const {
  // Bounds are inclusive. A box whose longitudes wrap across ±180 (left edge greater than right)
  // contains nothing.
  return topLeftCoordinate_.longitude <= location.longitude &&
         location.longitude <= bottomRightCoordinate_.longitude &&
         bottomRightCoordinate_.latitude <= location.latitude &&
         location.latitude <= topLeftCoordinate_.latitude;
}

std::shared_ptr<TSBoundingBox> TSBoundingBox::boundingBoxIncludingLocation(
    const platform::Location& location) const {
  // The copy is made first, so the result is always a new box, even when the location already lies
  // inside.
  auto box = boundingBoxWithTopLeftCoordinate(topLeftCoordinate_, bottomRightCoordinate_);
  if (containsLocation(location)) {
    return box;
  }
  // Each edge moves only toward the location. With longitudes 10 to 20 and a point at 25, only the
  // right edge changes, to 25.
  if (bottomRightCoordinate_.longitude < location.longitude) {
    box->bottomRightCoordinate_.longitude = location.longitude;
  }
  if (location.longitude < topLeftCoordinate_.longitude) {
    box->topLeftCoordinate_.longitude = location.longitude;
  }
  if (bottomRightCoordinate_.latitude > location.latitude) {
    box->bottomRightCoordinate_.latitude = location.latitude;
  }
  if (location.latitude > topLeftCoordinate_.latitude) {
    box->topLeftCoordinate_.latitude = location.latitude;
  }
  return box;
}

std::string TSBoundingBox::description() const {
  return tsFormat("Top-left coordinate:(%f,%f) Bottom-Right coordinate:(%f,%f)",
                  topLeftCoordinate_.latitude, topLeftCoordinate_.longitude,
                  bottomRightCoordinate_.latitude, bottomRightCoordinate_.longitude);
}
