#pragma once

#include <chrono>
#include <memory>
#include <string>

// A named point in time and space, as a waypoint of a position log: degrees, metres above
// sea level, and the moment it was made.
class TSCoordinate {
 public:
  using Time = std::chrono::system_clock::time_point;

  TSCoordinate();
  static std::shared_ptr<TSCoordinate> coordinate() { return std::make_shared<TSCoordinate>(); }

  double latitude() const { return latitude_; }
  void setLatitude(double latitude) { latitude_ = latitude; }
  double longitude() const { return longitude_; }
  void setLongitude(double longitude) { longitude_ = longitude; }
  double altitude() const { return altitude_; }
  void setAltitude(double altitude) { altitude_ = altitude; }
  const std::string& name() const { return name_; }
  void setName(std::string name) { name_ = std::move(name); }
  // A stored text of its own, not a description made from the other values.
  const std::string& description() const { return description_; }
  void setDescription(std::string description) { description_ = std::move(description); }
  Time time() const { return time_; }
  void setTime(Time time) { time_ = time; }

 private:
  double latitude_ = 0.0;
  double longitude_ = 0.0;
  double altitude_ = 0.0;
  std::string name_;
  std::string description_;
  Time time_;
};
