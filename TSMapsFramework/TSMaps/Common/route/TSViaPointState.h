#pragma once

#include <memory>
#include <utility>

// Progress towards one via point during navigation.
class TSViaPointState {
 public:
  // The via point's identifier from the route request.
  int identifier() const { return identifier_; }
  void setIdentifier(int value) { identifier_ = value; }
  // Metres still to go.
  int distance() const { return distance_; }
  void setDistance(int value) { distance_ = value; }
  // Seconds still to go.
  int estimatedTime() const { return estimatedTime_; }
  void setEstimatedTime(int value) { estimatedTime_ = value; }

 private:
  int identifier_ = -1;
  int distance_ = -1;
  int estimatedTime_ = -1;
};
