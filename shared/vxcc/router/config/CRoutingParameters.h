#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>

#include "shared/vxcc/router/vocabulary/RouteStatus.h"

// Slope steps run from -kSlopeStepRange to kSlopeStepRange.
inline constexpr int32_t kSlopeStepRange = 15;
inline constexpr std::size_t kSlopeStepCount = 2 * kSlopeStepRange + 1;

// How a bicycle passes a barrier.
enum BarrierMode : int32_t {
  kBarrierRide = 0,
  kBarrierWalk = 1,
  kBarrierCarry = 2,
};

// How the "S:" values of a file turn into slope cost factors.
enum SlopeAccounting : int32_t {
  kSlopeRawFactor = 0,
  kSlopePercentage = 1,
  kSlopeEnergy = 2,
};

// A bicycle barrier class: its time, and the seconds its cost counts when the route avoids
// walking (mode walk) or carrying (mode carry) the bicycle.
struct BarrierCost {
  int32_t mode = kBarrierRide;
  int32_t seconds = 0;
  int32_t avoidedSeconds = 0;
};

// The route-cost parameters of one route mode, read from its parameter file. After a
// successful read the bicycle speeds hold cost factors (bicycleScalingSpeed / speed, 0 for
// 0) in their first two values and a speed in km/h in the third.
class CRoutingParameters {
 public:
  // The defaults; path is folder + "/" + name.
  CRoutingParameters(const std::string& folder, const std::string& name);

  // 0; 10 when an earlier read failed; 20 when the file is missing (a later call tries
  // again); the status of the first bad line, with what earlier lines set kept; 27 when no
  // speed line was read or the file is over the size cap. The file is read once.
  RouteStatus read();

  std::unordered_map<int32_t, std::array<float, 3>> speeds;
  // Indexed by barrier class; class 0 is no barrier.
  std::array<BarrierCost, 12> barriers{};
  std::array<float, 5> surfaceFactors{1.0f, 1.0f, 1.0f, 1.0f, 1.0f};
  std::array<float, 4> widthFactors{1.0f, 1.0f, 1.0f, 1.0f};
  std::array<float, 5> lFactors{1.0f, 1.0f, 1.0f, 1.0f, 1.0f};
  // Indexed by slope step + kSlopeStepRange.
  std::array<float, kSlopeStepCount> slopeFactors;
  bool imposeTheUseOfSlopeRouting = false;
  float bicycleQuietMajorRoadFactor = 1.0f;
  float bicycleQuietMediumRoadFactor = 1.0f;
  float bicycleQuietPathFactor = 1.0f;
  float bicycleDelayPerStep = 0.0f;
  float avoidFerriesPenaltyFactor = 10.0f;
  float bicycleScalingSpeed = 20.0f;
  bool valid = true;
  bool fileRead = false;
  std::string path;
  int32_t slopeAccounting = kSlopePercentage;
  std::array<float, kSlopeStepCount> slopeValues;

 private:
  RouteStatus readLine(std::string_view line);
  RouteStatus readBarrier(std::string_view line);
  RouteStatus readSpeeds(std::string_view line);
  static RouteStatus readClassFactor(std::string_view line, std::span<float> factors,
                                     RouteStatus failure);
  RouteStatus readSlopeAccounting(std::string_view line);
  RouteStatus readSlope(std::string_view line);
  void readKey(std::string_view line);
  RouteStatus computeSlopeFactors();
  RouteStatus convertSpeeds();
};
