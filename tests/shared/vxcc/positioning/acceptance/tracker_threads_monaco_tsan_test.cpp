// The matcher's place tracker switched, set up and asked for places by the host, and copied by
// the frame, while the harbour drive is replayed and the matcher's thread tests every position.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "shared/vxcc/positioning/tracker/VXPlaceTrackerCallbacks.h"
#include "tests/shared/vxcc/positioning/acceptance/HarbourCamerasReplay.h"

namespace {

using namespace followed_replay;


struct Host {
  std::mutex mutex;
  std::vector<VXTrackablePOI> places;
  std::atomic<int> requests{0};
  std::atomic<int> signals{0};
};

Host& host() {
  static Host recorded;
  return recorded;
}

// The host answers from inside the request, on whichever thread asks: the matcher's while it
// tests a position, the host's own when it forces a request. Both hold poiLock then.
void onUpdateInRadius(double /*latitude*/, double /*longitude*/, int32_t /*radius*/) {
  ++host().requests;
  std::vector<VXTrackablePOI> places;
  {
    std::lock_guard guard(host().mutex);
    places = host().places;
  }
  MapMatcher& matcher = *steps().matcher;
  std::lock_guard held(matcher.poiLock());
  if (matcher.poiTracker != nullptr) {
    matcher.poiTracker->setTrackedPois(0, places);
  }
}

void onSignal(int32_t /*type*/, const std::vector<VXSignaledPOI>* /*pois*/) {
  ++host().signals;
}

class TrackerThreadsTest : public HarbourCamerasReplayTest {
 protected:
  void SetUp() override {
    HarbourCamerasReplayTest::SetUp();
    if (HasFatalFailure()) {
      return;
    }
    {
      std::lock_guard guard(host().mutex);
      host().places = cameras.places();
    }
    auto& registry = VXCallbackRegistry::instance();
    registry.set(kUpdatePOIsInRadiusSlot, &onUpdateInRadius);
    registry.set(kSignalPOIsSlot, &onSignal);
  }
};

TEST_F(TrackerThreadsTest, HostAndFrameMeetTheMatchersTrackerWithoutARace) {
  // In free drive the cameras along the path lie many turns away.
  VXPOIRule rule;
  rule.numberOfTurns = 10;
  rule.maxDistanceAfterTurn = 10000;
  std::atomic<bool> done{false};
  std::atomic<int> hostRounds{0};
  std::thread hostThread([&] {
    while (!done.load()) {
      {
        std::lock_guard held(matcher->poiLock());
        matcher->poiTracker->setup(8000, 0.25);
        matcher->poiTracker->setRules(0, rule);
        if (hostRounds.load() % 8 == 7) {
          matcher->poiTracker->forceUpdate();
        }
      }
      if (hostRounds.load() % 16 == 15) {
        matcher->usePOITracker(false);
        matcher->usePOITracker(true);
      }
      ++hostRounds;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  });
  std::atomic<int> frames{0};
  std::thread frameThread([&] {
    std::vector<vec2<int32_t>> places;
    std::vector<vec2<int32_t>> watched;
    while (!done.load()) {
      matcher->copyTrackerDebug(places, watched);
      EXPECT_LE(places.size(), 5u);
      ++frames;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  });

  {
    std::lock_guard held(matcher->matcherLock());
    log.start();
    matcher->setNavigationMode(1);
    ASSERT_TRUE(matcher->startPositionReplay(drivePrefix("harbour") + ".log"));
  }
  const bool ended = replayEnds();
  // Both threads take turns with the matcher's tests at least a few times.
  EXPECT_TRUE(eventually([&] { return hostRounds.load() >= 20 && frames.load() >= 20; }));
  done.store(true);
  hostThread.join();
  frameThread.join();
  ASSERT_TRUE(ended);
  EXPECT_GT(host().requests.load(), 0);
  EXPECT_GT(host().signals.load(), 0) << "the tracker still found cameras ahead";
}

}  // namespace
