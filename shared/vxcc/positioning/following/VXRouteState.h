#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "shared/vxcc/advice/VXAdviceInfoExport.h"
#include "shared/vxcc/positioning/records/VXTrafficUpdateData.h"
#include "shared/vxcc/router/vocabulary/VXViaPointInfo.h"

// Where a followed route stands, as the route-state callback receives it.
struct VXRouteState {
  // Metres.
  double distanceToDestination = 0.0;
  // Metres per second.
  double currentSpeed = 0.0;
  double currentSpeedLimit = 0.0;
  // 0 to 1: how far the traveller came within the advice distance of the current advice.
  double signpostProgress = 0.0;
  bool signpostVisible = false;
  bool adviceSignpost = false;
  bool reserved = false;
  std::string countryCode;
  // The via points still ahead, the next one first.
  std::vector<VXViaPointInfo> viaPoints;
  VXAdviceInfoExport currentAdvice;
  VXAdviceInfoExport nextAdvice;
};

// Callback slots route following reports through, and what each receives.
using VXDestinationReachedCallback = void (*)();
using VXRouteStateCallback = void (*)(const VXRouteState& state);
// The via point's identifier.
using VXViaPointCallback = void (*)(int viaPointId);
using VXTrafficUpdateCallback = void (*)(const VXTrafficUpdateData* update);

inline constexpr std::size_t kDestinationReachedSlot = 3;
inline constexpr std::size_t kRouteStateSlot = 17;
inline constexpr std::size_t kViaPointReachedSlot = 19;
inline constexpr std::size_t kViaPointAreaEnteredSlot = 20;
inline constexpr std::size_t kViaPointAreaExitedSlot = 21;
inline constexpr std::size_t kTrafficUpdateSlot = 22;
