#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <utility>

#include "shared/vxcc/advice/TsAdvice.h"
#include "shared/vxcc/advice/TsAdvisor.h"

// The advisor's current advice as route following reads it, set by tests.
namespace current_advice {

// The advice `metres` ahead, belonging to the route item at `itemIndex`.
inline std::shared_ptr<TsAdvice> ahead(int32_t metres, int32_t itemIndex) {
  AdviceInfo info;
  info.distanceToManeuver = metres;
  info.maneuverIndex = itemIndex;
  return std::make_shared<TsAdvice>(info, nullptr);
}

// Makes the advice current, with no next advice.
inline void set(std::shared_ptr<TsAdvice> advice) {
  TsAdvisor& advisor = *currentAdvisor();
  std::lock_guard guard(advisor.mutex);
  advisor.currentAdvice = std::move(advice);
  advisor.nextAdvice = nullptr;
}

// No advice, and the destination not reached.
inline void reset() {
  set(nullptr);
  currentAdvisor()->destinationReached = false;
}

}  // namespace current_advice
