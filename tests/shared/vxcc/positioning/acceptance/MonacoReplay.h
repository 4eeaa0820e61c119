/*
 * Gives each replay test a map access over a copy of the compiled Monaco map, and stores the
 * matched positions, free-drive states and route states that the callback registry delivers. The
 * store is one process-wide set of vectors guarded by a mutex. SetUp empties the store before
 * registering the three handlers, so records from an earlier test never carry over. TearDown
 * clears every registry slot.
 */
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "shared/vxcc/base/callbacks/VXCallbackRegistry.h"
#include "shared/vxcc/data/access/MapAccess.h"
#include "shared/vxcc/data/versions/MapVersionRegistry.h"
#include "shared/vxcc/positioning/MapMatcher.h"
#include "shared/vxcc/positioning/following/VXRouteState.h"
#include "shared/vxcc/positioning/records/VXFreedriveState.h"
#include "shared/vxcc/positioning/records/VXMatchedPositionCallback.h"
#include "tests/shared/vxcc/data/MonacoMapCopy.h"
#include "tests/support/DriveRoute.h"

// A copy of the compiled Monaco map for a matcher replaying a drive's log, with slots 14, 15
// and 17 recorded.
namespace monaco_replay {

// The handlers and the tests hold mutex for every access; tests copy the vectors out under it.
struct Records {
  std::mutex mutex;
  std::vector<VXMatchedPositionRecord> matched;
  std::vector<VXFreedriveState> freeDrive;
  std::vector<VXRouteState> routeStates;
};

inline Records& records() {
  // Function-local static, so every test in the process shares this one store.
  static Records recorded;
  return recorded;
}

inline void onMatched(const VXMatchedPositionRecord& position) {
  std::lock_guard guard(records().mutex);
  records().matched.push_back(position);
}
inline void onFreeDrive(const VXFreedriveState& state) {
  std::lock_guard guard(records().mutex);
  records().freeDrive.push_back(state);
}
inline void onRouteState(const VXRouteState& state) {
  std::lock_guard guard(records().mutex);
  records().routeStates.push_back(state);
}

// The replay has handed out the last entry of its log.
inline bool replayRanOut(MapMatcher& matcher) {
  ReplayPositioner& source = matcher.replayPositioner();
  std::lock_guard guard(source.queueLock);
  // True only when no more data is expected and the queue is empty; entries already taken may
  // still be mid-match.
  return !source.moreData && source.queue.empty();
}

class MonacoReplayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(monaco.available()) << "compiled Monaco data missing";
    {
      std::lock_guard guard(records().mutex);
      records().matched.clear();
      records().freeDrive.clear();
      records().routeStates.clear();
    }
    auto& registry = VXCallbackRegistry::instance();
    registry.set(kMatchedPositionSlot, &onMatched);
    registry.set(kFreedriveStateSlot, &onFreeDrive);
    registry.set(kRouteStateSlot, &onRouteState);
    access = std::make_unique<MapAccess>(monaco.parameters, 0, versions);
  }
  // clearAll drops every slot, not only the three set in SetUp.
  void TearDown() override { VXCallbackRegistry::instance().clearAll(); }

  MonacoMapCopy monaco;
  MapVersionRegistry versions;
  std::unique_ptr<MapAccess> access;
};

}  // namespace monaco_replay
