// The matcher's copy of its place tracker for the debug overlay, over the harbour drive in free
// drive: the drive stops short of its first speed camera, which is then the signalled place.

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "shared/vxcc/base/projection/Mercator.h"
#include "shared/vxcc/positioning/tracker/VXPlaceTrackerCallbacks.h"
#include "tests/shared/vxcc/positioning/acceptance/HarbourCamerasReplay.h"

namespace {

using namespace followed_replay;

// The drive stops this far before its first camera, within the stretch it is signalled in.
constexpr double kStopBeforeCamera = 150.0;

struct Host {
  std::mutex mutex;
  std::shared_ptr<IPoiTracker> tracker;
  std::vector<VXTrackablePOI> places;
  std::vector<VXSignaledPOI> lastSignalled;
};

Host& host() {
  static Host recorded;
  return recorded;
}

// The host answers from inside the request, on the matcher's thread.
void onUpdateInRadius(double /*latitude*/, double /*longitude*/, int32_t /*radius*/) {
  std::lock_guard guard(host().mutex);
  host().tracker->setTrackedPois(0, host().places);
}

void onSignal(int32_t /*type*/, const std::vector<VXSignaledPOI>* pois) {
  std::lock_guard guard(host().mutex);
  host().lastSignalled = *pois;
}

class TrackerDebugTest : public HarbourCamerasReplayTest {
 protected:
  void SetUp() override {
    HarbourCamerasReplayTest::SetUp();
    if (HasFatalFailure()) {
      return;
    }
    // In free drive the cameras along the path lie many turns away.
    VXPOIRule rule;
    rule.numberOfTurns = 10;
    rule.maxDistanceAfterTurn = 10000;
    {
      std::lock_guard held(matcher->poiLock());
      matcher->poiTracker->setRules(0, rule);
      std::lock_guard guard(host().mutex);
      host().tracker = matcher->poiTracker;
      host().places = cameras.places();
      host().lastSignalled.clear();
    }
    auto& registry = VXCallbackRegistry::instance();
    registry.set(kUpdatePOIsInRadiusSlot, &onUpdateInRadius);
    registry.set(kSignalPOIsSlot, &onSignal);
  }
  void TearDown() override {
    FollowedReplayTest::TearDown();
    std::lock_guard guard(host().mutex);
    host().tracker = nullptr;
  }

  // The harbour log's fixes up to `metres` along the path, written to a file of its own.
  std::string harbourLogUpTo(double metres) {
    std::ifstream in(drivePrefix("harbour") + ".log");
    const std::string cut = routeFolder / "harbour-cut.log";
    std::ofstream out(cut);
    std::string line;
    double after = 0.0;
    while (std::getline(in, line)) {
      double latitude = 0.0;
      double longitude = 0.0;
      if (std::sscanf(line.c_str(), "%lf %lf", &latitude, &longitude) != 2) {
        continue;
      }
      after = cameras.alongPath(latitude, longitude, after);
      if (after > metres) {
        break;
      }
      out << line << '\n';
    }
    return cut;
  }

};

TEST_F(TrackerDebugTest, TheTrackedCamerasAreCopiedWithTheSignalledOneLastAndItsRoute) {
  const PathCamera* first = cameras.find(1);
  ASSERT_NE(first, nullptr);
  const std::string cut = harbourLogUpTo(first->alongPath - kStopBeforeCamera);
  {
    std::lock_guard held(matcher->matcherLock());
    log.start();
    matcher->setNavigationMode(1);
    ASSERT_TRUE(matcher->startPositionReplay(cut));
  }
  ASSERT_TRUE(replayEnds());
  // The last position's test may still run after the matcher's update.
  ASSERT_TRUE(eventually([] {
    std::lock_guard guard(host().mutex);
    return !host().lastSignalled.empty() && host().lastSignalled.front().poiID == 1;
  })) << "the first camera is the nearest";

  std::vector<vec2<int32_t>> places;
  std::vector<vec2<int32_t>> watched;
  matcher->copyTrackerDebug(places, watched);
  // Every camera, in id order but for the signalled one, which comes last.
  const std::vector<int> order{2, 3, 4, 5, 1};
  ASSERT_EQ(places.size(), order.size());
  for (std::size_t k = 0; k < order.size(); ++k) {
    const PathCamera* camera = cameras.find(order[k]);
    ASSERT_NE(camera, nullptr);
    EXPECT_LE(std::abs(places[k].x - camera->world.x), 1) << "camera " << order[k];
    EXPECT_LE(std::abs(places[k].y - camera->world.y), 1) << "camera " << order[k];
  }
  // The route to the signalled camera, from where the car was when it was computed, ends at it.
  ASSERT_GE(watched.size(), 2u);
  double foot = 0.0;
  EXPECT_LT(cameras.metresToPath({double(watched.front().x), double(watched.front().y)}, foot),
            30.0);
  EXPECT_LT(greatCircleMetres(watched.back().x, watched.back().y, first->world.x, first->world.y),
            30.0);

  matcher->usePOITracker(false);
  matcher->copyTrackerDebug(places, watched);
  EXPECT_TRUE(places.empty() && watched.empty()) << "nothing without a tracker";
}

}  // namespace
