#pragma once

// What the routing thread's tile requests and tile waits share: the priorities and flags
// of its downloads and the computation-hanging notices of a long wait.

#include <chrono>
#include <cstddef>
#include <cstdint>

#include "shared/vxcc/base/callbacks/VXCallbackRegistry.h"
#include "shared/vxcc/base/callbacks/VXCallbackTypes.h"
#include "shared/vxcc/base/http/HttpManager.h"
#include "shared/vxcc/router/solver/RouteSolver.h"

namespace routing_tiles {

// Requests of a computation's tile lists and of a corridor start here, corridor requests
// go down to their own floor.
inline constexpr int32_t kTilePriorityStart = 249;
inline constexpr int32_t kCorridorPriorityFloor = 4;
// The pages of a route server's route come before any other tile of the routing thread.
inline constexpr int32_t kPagePriorityStart = 500;
inline constexpr int32_t kPagePriorityFloor = kTilePriorityStart + 1;
// A wait asks again for the tile it waits for, ahead of the others. Priority 0 would
// withdraw the queued download the wait is waiting for.
inline constexpr int32_t kWaitPriority = kTilePriorityStart;
inline constexpr uint8_t kRoutingComponent = RouteSolver::kRouterComponent;
inline constexpr uint8_t kNotify = 1;
// A road tile's download key is its id << 2 | 1.
inline constexpr uint32_t kRoadKeyKind = 1;

// The first computation-hanging notice after 10 s of waiting without any tile arriving,
// the following ones after steps that double from 8.5 s.
inline constexpr float kFirstNotice = 10.0f;
inline constexpr float kFirstNoticeStep = 8.5f;
inline constexpr float kWaitStepSeconds = 0.5f;
inline constexpr auto kWaitStep = std::chrono::milliseconds(500);

// The first request switch of a route input asks for the corridor, the second to wait
// for it.
inline constexpr std::size_t kCorridorSwitch = 0;
inline constexpr std::size_t kWaitForCorridorSwitch = 1;

inline uint32_t roadKey(int32_t tileId) {
  return static_cast<uint32_t>(tileId) << 2 | kRoadKeyKind;
}

inline bool online() {
  return tessara::HTTP::HttpManager::getInstance().isOnline();
}

// The waiting counter and when its next computation-hanging notice is due.
struct HangingNotices {
  float waited = 0.0f;
  float next = kFirstNotice;
  float step = kFirstNoticeStep;

  void restart() { *this = HangingNotices{}; }
  // True when a notice is due; the next one is then set.
  bool due() {
    if (waited < next) {
      return false;
    }
    step *= 2.0f;
    next += step;
    return true;
  }
};

inline void sendHangingNotice(int32_t seconds) {
  VXCallbackRegistry::instance().invoke<VXRouteComputationHangingCallback>(
      kOnlineRouteComputationHangingSlot, seconds);
}

}  // namespace routing_tiles
