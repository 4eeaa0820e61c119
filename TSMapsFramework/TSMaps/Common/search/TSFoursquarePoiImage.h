/*
 * A Foursquare venue image's size and URL, both empty by default. The factory makes a new shared
 * object on each call, and the setters take values and move them in.
 */
#pragma once

#include <memory>
#include <string>
#include <utility>

#include "platform/ui/Geometry.h"

// A picture of a Foursquare venue.
class TSFoursquarePoiImage {
 public:
  static std::shared_ptr<TSFoursquarePoiImage> foursquarePoiImage() {
    return std::make_shared<TSFoursquarePoiImage>();
  }

  const platform::Size& imageSize() const { return imageSize_; }
  void setImageSize(platform::Size value) { imageSize_ = std::move(value); }
  const std::string& imageURL() const { return imageURL_; }
  void setImageURL(std::string value) { imageURL_ = std::move(value); }

 private:
  platform::Size imageSize_{};
  std::string imageURL_{};
};
