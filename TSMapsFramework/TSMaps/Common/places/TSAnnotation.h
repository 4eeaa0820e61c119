#pragma once

#include <memory>
#include <string>

#include "TSMapsFramework/TSMaps/Common/places/TSAnnotationView.h"
#include "platform/location/Location.h"
#include "platform/ui/Geometry.h"

// A pin on the map: a built-in icon of its type, or the picture of its view.
class TSAnnotation {
 public:
  TSAnnotation();
  static std::shared_ptr<TSAnnotation> annotation() { return std::make_shared<TSAnnotation>(); }

  // By the main screen's scale: (32, 32) at scale 1, (64, 64) otherwise.
  static platform::Point defaultAlignmentCoordinate();
  // 64 at scale 1, 128 otherwise.
  static double defaultImageSize();
  // The kit bundle's blue pin of the day style for the screen's scale, chosen once.
  static std::string defaultImagePath();

  int identifier() const { return identifier_; }
  void setIdentifier(int identifier) { identifier_ = identifier; }
  int annotationType() const { return annotationType_; }
  void setAnnotationType(int type) { annotationType_ = type; }
  const platform::Location& location() const { return location_; }
  void setLocation(platform::Location location) { location_ = location; }
  // Screen offset of the image from its location.
  const platform::Point& offset() const { return offset_; }
  void setOffset(platform::Point offset) { offset_ = offset; }
  int minZoomLevel() const { return minZoomLevel_; }
  void setMinZoomLevel(int level) { minZoomLevel_ = level; }
  const platform::Point& alignmentCoordinate() const { return alignmentCoordinate_; }
  void setAlignmentCoordinate(platform::Point point) { alignmentCoordinate_ = point; }
  const std::shared_ptr<TSAnnotationView>& annotationView() const { return annotationView_; }
  void setAnnotationView(std::shared_ptr<TSAnnotationView> view) {
    annotationView_ = std::move(view);
  }

  // Annotations are the same when their identifiers are.
  bool isEqual(const TSAnnotation& other) const { return identifier_ == other.identifier_; }
  std::string description() const;

 private:
  int identifier_ = 0;
  int annotationType_ = 33;
  platform::Location location_;
  platform::Point offset_;
  int minZoomLevel_ = 4;
  platform::Point alignmentCoordinate_;
  std::shared_ptr<TSAnnotationView> annotationView_;
};
