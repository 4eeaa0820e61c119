#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "platform/location/Location.h"

// A request for the area reachable from a place within a limit. The numbers are the
// kit's own and are converted for the engine where the request is made.
class TSDriveHullSettings {
 public:
  static std::shared_ptr<TSDriveHullSettings> driveHullSettings() {
    return std::make_shared<TSDriveHullSettings>();
  }

  const platform::Location& centerLocation() const { return centerLocation_; }
  void setCenterLocation(platform::Location location) { centerLocation_ = location; }
  // The limit of the area, in `unit`.
  int range() const { return range_; }
  void setRange(int range) { range_ = range; }
  int unit() const { return unit_; }
  void setUnit(int unit) { unit_ = unit; }
  int connectionMode() const { return connectionMode_; }
  void setConnectionMode(int mode) { connectionMode_ = mode; }
  int transportMode() const { return transportMode_; }
  void setTransportMode(int mode) { transportMode_ = mode; }
  bool isRoundTrip() const { return roundTrip_; }
  void setRoundTrip(bool roundTrip) { roundTrip_ = roundTrip; }
  // The energy consumption table, read with the energy unit only.
  const std::vector<float>& wattHour() const { return wattHour_; }
  void setWattHour(std::vector<float> figures) { wattHour_ = std::move(figures); }

 private:
  platform::Location centerLocation_;
  int range_ = 0;
  int unit_ = 0;
  int connectionMode_ = 1;
  int transportMode_ = 0;
  bool roundTrip_ = false;
  std::vector<float> wattHour_;
};
