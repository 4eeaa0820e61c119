/*
 * Holds one traffic incident as plain fields: its id, kind, blocking flag, severity, delay and
 * span, its distance in metres and in seconds, its location, and optional info and road name. Each
 * field is set separately. Incidents are handed out by shared_ptr, so a route's incident list and
 * its readers share the same object.
 */
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/location/Location.h"

// A traffic incident: its kind, severity, delay and stretch, and where it is.
class TSTrafficIncident {
 public:
  static std::shared_ptr<TSTrafficIncident> trafficIncident() {
    return std::make_shared<TSTrafficIncident>();
  }

  int incidentId() const { return incidentId_; }
  void setIncidentId(int id) { incidentId_ = id; }
  // 1 to 6, 0 for any other kind.
  int type() const { return type_; }
  void setType(int type) { type_ = type; }
  bool isBlocker() const { return blocker_; }
  void setBlocker(bool blocker) { blocker_ = blocker; }
  int severity() const { return severity_; }
  void setSeverity(int severity) { severity_ = severity; }
  // Whole minutes.
  int delay() const { return delay_; }
  void setDelay(int delay) { delay_ = delay; }
  // Whole kilometres.
  int span() const { return span_; }
  void setSpan(int span) { span_ = span; }
  int distanceInMeters() const { return distanceInMeters_; }
  void setDistanceInMeters(int distance) { distanceInMeters_ = distance; }
  float distanceInSeconds() const { return distanceInSeconds_; }
  void setDistanceInSeconds(float seconds) { distanceInSeconds_ = seconds; }
  const platform::Location& location() const { return location_; }
  void setLocation(platform::Location location) { location_ = location; }
  // info and roadName are optional, so nullopt is kept apart from an empty string. description
  // prints "(null)" when info is missing.
  const std::optional<std::string>& info() const { return info_; }
  void setInfo(std::optional<std::string> info) { info_ = std::move(info); }
  const std::optional<std::string>& roadName() const { return roadName_; }
  void setRoadName(std::optional<std::string> roadName) { roadName_ = std::move(roadName); }

  std::string description() const;

 private:
  // All numbers start at 0, so a fresh incident already has the type 0 that marks any other kind.
  int incidentId_ = 0;
  int type_ = 0;
  bool blocker_ = false;
  int severity_ = 0;
  int delay_ = 0;
  int span_ = 0;
  int distanceInMeters_ = 0;
  float distanceInSeconds_ = 0.0f;
  platform::Location location_;
  std::optional<std::string> info_;
  std::optional<std::string> roadName_;
};
