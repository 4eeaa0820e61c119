#pragma once

#include <cstdint>
#include <memory>

// One stretch of a route and its traffic class.
class TSTrafficSection {
 public:
  static std::shared_ptr<TSTrafficSection> trafficSection() {
    return std::make_shared<TSTrafficSection>();
  }

  // -1 for no class.
  int32_t trafficClass() const { return trafficClass_; }
  void setTrafficClass(int32_t trafficClass) { trafficClass_ = trafficClass; }
  float distance() const { return distance_; }
  void setDistance(float distance) { distance_ = distance; }

 private:
  int32_t trafficClass_ = -1;
  float distance_ = 0.0f;
};
