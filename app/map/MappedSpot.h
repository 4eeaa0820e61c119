#pragma once

#include <memory>
#include <string>

#include "app/core/Spot.h"
#include "platform/location/Location.h"

class TSAnnotation;

// A spot paired with its pin on the map screen, and the position the pin was made at.
class MappedSpot {
 public:
  MappedSpot(Spot spot, platform::Location coordinate, std::shared_ptr<TSAnnotation> marker)
      : spot_(std::move(spot)), coordinate_(coordinate), marker_(std::move(marker)) {}

  const Spot& spot() const { return spot_; }
  const platform::Location& coordinate() const { return coordinate_; }
  const std::shared_ptr<TSAnnotation>& marker() const { return marker_; }

  std::string title() const { return spot_.title(); }
  std::string subtitle() const { return spot_.subtitle(); }
  // The spot's unique id ("cmsid").
  std::string key() const { return spot_.cmsid(); }

 private:
  Spot spot_;
  platform::Location coordinate_;
  std::shared_ptr<TSAnnotation> marker_;
};
