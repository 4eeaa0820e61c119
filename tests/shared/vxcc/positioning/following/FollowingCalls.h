#pragma once

#include <cstddef>
#include <utility>
#include <vector>

#include "shared/vxcc/base/callbacks/VXCallbackRegistry.h"
#include "shared/vxcc/positioning/following/VXRouteState.h"

// What the route-following callback slots received, in order: the slot and the via point's
// id (0 for the destination).
namespace following_calls {

using Call = std::pair<std::size_t, int>;

inline std::vector<Call>& calls() {
  static std::vector<Call> recorded;
  return recorded;
}

// Forgets what was received and points the destination and via point slots at the record.
inline void record() {
  calls().clear();
  auto& registry = VXCallbackRegistry::instance();
  registry.set(kDestinationReachedSlot, +[] { calls().emplace_back(kDestinationReachedSlot, 0); });
  registry.set(kViaPointReachedSlot, +[](int id) { calls().emplace_back(kViaPointReachedSlot, id); });
  registry.set(kViaPointAreaEnteredSlot,
               +[](int id) { calls().emplace_back(kViaPointAreaEnteredSlot, id); });
  registry.set(kViaPointAreaExitedSlot,
               +[](int id) { calls().emplace_back(kViaPointAreaExitedSlot, id); });
}

}  // namespace following_calls
