#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <unordered_map>

#include "shared/vxcc/router/vocabulary/RouteStatus.h"

// The speed every cost factor of the router is relative to (km/h).
inline constexpr float kRouterReferenceSpeedKmh = 130.0f;

// Three cost factors of a road type, kRouterReferenceSpeedKmh / speed (0 for speed 0), in
// the order of the three speeds of its "H:" line.
using SpeedFactors = std::array<float, 3>;

// One speed profile file: the cost factors of every road type it lists.
class CRoutingProfile {
 public:
  // Replaces the profile with the file folder + "/" + name: 0, 20 when the file cannot be
  // read, 27 at the first bad type line (the lines before it stay) or for a file over
  // the size cap.
  RouteStatus read(const std::string& folder, const std::string& name);

  const std::unordered_map<int32_t, SpeedFactors>& speeds() const { return speeds_; }
  // The number of distinct type ids and their sum: two profiles with the same count and sum
  // are taken to cover the same types.
  int32_t typeCount() const { return static_cast<int32_t>(speeds_.size()); }
  int64_t typeIdSum() const { return typeIdSum_; }

 private:
  RouteStatus readTypeLine(std::string_view line);

  std::unordered_map<int32_t, SpeedFactors> speeds_;
  int64_t typeIdSum_ = 0;
};
