#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "shared/vxcc/fcd/TripPrivacyFilter.h"
#include "shared/vxcc/fcd/VxFcdSamples.h"

// One recorded trip as the collector keeps it.
struct FcdTrip {
  // Timestamp, "#", hash; empty before the first trip.
  std::string tripId;
  // Local start time, "%FT%T%z".
  std::string timestamp;
  // Microseconds since 1970: the origin of the samples' time fields.
  int64_t startTime = 0;
  TripPrivacyFilter privacyFilter;
  // 32 lower-case hexadecimal digits.
  std::string hash;
  bool hasRoute = false;
  int32_t interval = 180;
  int32_t routeMode = -1;
  // 1 car, 2 bicycle, 4 pedestrian; 0 before the first trip.
  int32_t navigationMode = 0;
};

// What one chunk hands to the recorder.
struct FcdCollectedData {
  const std::vector<VxFcd::Location>* positions = nullptr;
  const std::vector<VxFcd::Acceleration>* accelerations = nullptr;
  const std::vector<VxFcd::BarometerData>* barometer = nullptr;
};
