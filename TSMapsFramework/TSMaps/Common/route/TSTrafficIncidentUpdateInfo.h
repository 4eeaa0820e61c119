/*
 * Carries the incidentId that a TSTrafficIncident also has, together with fresh distances in
 * metres and in seconds for that incident. It is handed out by shared_ptr, and every field starts
 * at 0.
 */
#pragma once

#include <cstdint>
#include <memory>

// Where an incident now lies along the followed route.
class TSTrafficIncidentUpdateInfo {
 public:
  static std::shared_ptr<TSTrafficIncidentUpdateInfo> trafficIncidentUpdateInfo() {
    return std::make_shared<TSTrafficIncidentUpdateInfo>();
  }

  int32_t incidentId() const { return incidentId_; }
  void setIncidentId(int32_t id) { incidentId_ = id; }
  int32_t distanceInMeters() const { return distanceInMeters_; }
  void setDistanceInMeters(int32_t metres) { distanceInMeters_ = metres; }
  float distanceInSeconds() const { return distanceInSeconds_; }
  void setDistanceInSeconds(float seconds) { distanceInSeconds_ = seconds; }

 private:
  int32_t incidentId_ = 0;
  int32_t distanceInMeters_ = 0;
  float distanceInSeconds_ = 0.0f;
};
