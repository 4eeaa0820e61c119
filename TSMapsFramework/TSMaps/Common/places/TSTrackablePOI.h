#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>

#include "platform/location/Location.h"
#include "platform/plist/PlistValue.h"

// A place of the host's own kinds (a speed camera and the like) that the place tracker may
// warn of. Only the id tells two places apart: equality and hash read it alone. The speed
// limit and the user information stay with the host; the engine never sees them.
class TSTrackablePOI {
 public:
  static std::shared_ptr<TSTrackablePOI> trackablePOI() {
    return std::make_shared<TSTrackablePOI>();
  }

  int poiID() const { return poiID_; }
  void setPoiID(int poiID) { poiID_ = poiID; }
  int type() const { return type_; }
  void setType(int type) { type_ = type; }
  const platform::Location& coordinate() const { return coordinate_; }
  void setCoordinate(platform::Location coordinate) { coordinate_ = coordinate; }
  // Degrees clockwise from north in which the place applies; -1 for any direction.
  double heading() const { return heading_; }
  void setHeading(double heading) { heading_ = heading; }
  const std::string& streetName() const { return streetName_; }
  void setStreetName(std::string streetName) { streetName_ = std::move(streetName); }
  int speedLimit() const { return speedLimit_; }
  void setSpeedLimit(int speedLimit) { speedLimit_ = speedLimit; }
  const std::optional<platform::PlistDictionary>& userInfo() const { return userInfo_; }
  void setUserInfo(std::optional<platform::PlistDictionary> userInfo) {
    userInfo_ = std::move(userInfo);
  }

  bool operator==(const TSTrackablePOI& other) const { return poiID_ == other.poiID_; }
  std::size_t hash() const { return static_cast<std::size_t>(poiID_); }

  std::string description() const;

 private:
  int poiID_ = 0;
  int type_ = 0;
  platform::Location coordinate_;
  double heading_ = -1.0;
  std::string streetName_;
  int speedLimit_ = 0;
  std::optional<platform::PlistDictionary> userInfo_;
};
