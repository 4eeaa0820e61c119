#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Slot 15 of the callback registry: what the driver is driving on outside route following.
struct VXFreedriveState {
  std::string streetName;
  std::string secondRoadName;
  // Metres per second.
  double speed = 0.0;
  double speedLimit = 0.0;
  int32_t streetType = 0;
  // Two letters, empty when unknown.
  std::string countryCode;
};

using VXFreedriveStateCallback = void (*)(const VXFreedriveState& state);

inline constexpr std::size_t kFreedriveStateSlot = 15;
