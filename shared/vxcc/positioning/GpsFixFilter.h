#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

#include "shared/vxcc/positioning/GpsPosition.h"

// The matcher's gate for raw fixes; here its GPS accuracy state.
class GpsFixFilter {
 public:
  // 0 before the first accuracy sample, then 1 poor, 2 medium, 3 good.
  int32_t getAccuracyLevel();
  // The device lost its position: no accuracy samples, level 1, and the accuracy
  // callback told so, even when the level already was 1. The callback runs under
  // this filter's mutex and its slot's.
  void reportLocationUnknown();

  // The matcher's state mutex: it guards every field.
  std::mutex& mutex() { return mutex_; }

  int32_t invalidCount = 0;
  bool samePosition = false;
  double compassHeading = -1.0;
  double historyCourse = -1.0;
  int32_t speedClockCount = 0;
  double filteredSpeed = 0.0;
  int32_t accuracyLevel = 0;
  std::vector<GpsPosition> recentPositions;
  std::vector<double> accuracySamples;
  int32_t accuracySampleCount = 0;
  int32_t deviceOrientation = 1;

 private:
  std::mutex mutex_;
};
