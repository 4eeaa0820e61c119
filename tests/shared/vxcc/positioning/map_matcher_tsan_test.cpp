#include "shared/vxcc/positioning/MapMatcher.h"

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "shared/vxcc/base/callbacks/VXCallbackRegistry.h"
#include "shared/vxcc/positioning/records/VXMatchedPositionCallback.h"
#include "shared/vxcc/view/VXViewState.h"

#include "shared/vxcc/router/manager/RouteManager.h"

namespace {

TEST(MapMatcherTest, WorkerRunsUntilShutdownAndSettingsStick) {
  RouteManager routes(nullptr, "", "en", "", VxRouterInitParameters{});
  auto* matcher = new MapMatcher(nullptr, &routes, VxRouterInitParameters{}, true);
  EXPECT_TRUE(matcher->workerRunning());
  matcher->setInitParameter(750);
  matcher->setAdviceFlags(true, false);
  EXPECT_EQ(matcher->adviceDistance(), 750);
  EXPECT_TRUE(matcher->adviceOnNewRoute());
  EXPECT_FALSE(matcher->adviceOnReroute());

  for (const auto& [type, accepted] : {std::pair{0, true}, std::pair{2, true}, std::pair{1, true},
                                       std::pair{3, false}, std::pair{-1, false}}) {
    EXPECT_EQ(matcher->selectPositioner(type), accepted) << type;
  }
  EXPECT_EQ(matcher->sourceType(), MapMatcher::kReplaySource);

  matcher->shutdown();
  EXPECT_FALSE(matcher->workerRunning());
  delete matcher;
  routes.shutdown();
}

// The host frees memory from its own thread while the worker runs.
TEST(MapMatcherTest, ClearMemoryForgetsTheMatchingBuffer) {
  MapMatcher matcher(nullptr, nullptr, VxRouterInitParameters{}, true);
  SegmentMatcher& segments = matcher.segmentMatcher();
  segments.replaceCandidates(std::vector<SegmentForMatching>(2), {1.0, 2.0, 3.0, 4.0});
  {
    std::lock_guard guard(matcher.matcherLock());
    segments.bufferCentre = GpsPosition(43.7, 7.4, 90.0, 10.0, 5.0);
    segments.matchedSegment.segmentIndex = 5;
  }
  std::thread host([&matcher] { matcher.clearMemory(); });
  host.join();
  std::lock_guard guard(matcher.matcherLock());
  EXPECT_EQ(segments.candidateCount(), 0u);
  EXPECT_EQ(segments.bufferCentre.x, 1 << 24);
  EXPECT_EQ(segments.bufferCentre.latitude, 0.0);
  // The last match stays: the next matching still starts from it.
  EXPECT_EQ(segments.matchedSegment.segmentIndex, 5);
}

TEST(MapMatcherTest, CurrentPositionIsTheMatchedOneOnlyOncePlacedAndOutsideRealGPS) {
  MapMatcher matcher(nullptr, nullptr, VxRouterInitParameters{}, true);
  {
    std::lock_guard guard(matcher.matcherLock());
    matcher.rawPosition = GpsPosition(43.73, 7.42, 90.0, 3.0, 5.0);
  }
  const GpsPosition placed(43.74, 7.43, 80.0, 3.0, 5.0);
  const GpsPosition nearZero(0.0000005, -0.0000005, 10.0, 0.0, 5.0);
  const GpsPosition offZero(0.0, 0.000001, 10.0, 0.0, 5.0);
  const struct {
    const GpsPosition* matchedPosition;
    int32_t mode;
    bool matched;
    double latitude;
  } cases[] = {
      {&placed, 2, true, 43.74}, {&placed, 1, true, 43.74},  {&placed, 0, true, 43.74},
      {&placed, 4, true, 43.73}, {&placed, 2, false, 43.73}, {&nearZero, 2, true, 43.73},
      {&offZero, 2, true, 0.0},
  };
  for (const auto& c : cases) {
    {
      std::lock_guard guard(matcher.matcherLock());
      static_cast<GpsPosition&>(matcher.matchedPosition) = *c.matchedPosition;
    }
    matcher.setNavigationMode(c.mode);
    EXPECT_DOUBLE_EQ(matcher.getCurrentPosition(c.matched).latitude, c.latitude)
        << c.mode << " " << c.matched << " " << c.matchedPosition->longitude;
  }
}

// A gesture switches following from the host's thread while the matcher's smoothing creates
// the animation record: the record ends with the last switch either way.
TEST(MapMatcherTest, CcpFollowingReachesTheAnimationRecord) {
  MapMatcher matcher(nullptr, nullptr, VxRouterInitParameters{}, true);
  EXPECT_FALSE(matcher.ccpFollowing());
  VXViewState view;
  std::thread host([&matcher] {
    for (int i = 0; i < 100; ++i) {
      matcher.setCcpFollowing(i % 2 == 0);
    }
    matcher.setCcpFollowing(true);
  });
  AnimationThread* record = matcher.usePositionSmoothing(true, view);
  host.join();
  ASSERT_NE(record, nullptr);
  EXPECT_TRUE(matcher.ccpFollowing());
  EXPECT_TRUE(record->positionSmoother.followPosition());
  matcher.setCcpFollowing(false);
  EXPECT_FALSE(record->positionSmoother.followPosition());
  // A record made after the switch takes the flag as it stands.
  MapMatcher later(nullptr, nullptr, VxRouterInitParameters{}, true);
  later.setCcpFollowing(false);
  EXPECT_FALSE(later.usePositionSmoothing(true, view)->positionSmoother.followPosition());
}

// The frame reads the speed while a location update holds the matcher's lock and the filter
// changes the speed under its own mutex.
TEST(MapMatcherTest, CurrentSpeedIsReadUnderTheFilterMutexOnly) {
  MapMatcher matcher(nullptr, nullptr, VxRouterInitParameters{}, true);
  EXPECT_EQ(matcher.getCurrentSpeed(), 0.0);
  std::lock_guard update(matcher.matcherLock());
  std::thread filter([&matcher] {
    for (int i = 1; i <= 100; ++i) {
      std::lock_guard guard(matcher.fixFilter().mutex());
      matcher.fixFilter().filteredSpeed = 0.5 * i;
    }
  });
  double last = 0.0;
  for (int i = 0; i < 100; ++i) {
    const double speed = matcher.getCurrentSpeed();
    EXPECT_GE(speed, last);
    last = speed;
  }
  filter.join();
  EXPECT_EQ(matcher.getCurrentSpeed(), 50.0);
}

// The renderer reads the matched segment through its debug source while matching may
// replace it; both reads copy it under the segment matcher's lock.
TEST(MapMatcherTest, TheMatchedSegmentIsCopiedUnderTheSegmentMatchersLock) {
  MapMatcher matcher(nullptr, nullptr, VxRouterInitParameters{}, true);
  MatcherDebugSource& source = matcher;
  SegmentForMatching copy;
  copy.tileId = 9;
  matcher.copyMatchedSegment(copy);
  EXPECT_EQ(copy.tileId, -1) << "empty before any matching";
  EXPECT_EQ(copy.segmentIndex, -1);
  EXPECT_EQ(source.matchedSegment().tileId, -1);

  std::thread matching([&matcher] {
    for (int32_t i = 0; i < 200; ++i) {
      std::lock_guard guard(matcher.segmentMatcher().mutex());
      matcher.segmentMatcher().matchedSegment.tileId = 4100 + i;
      matcher.segmentMatcher().matchedSegment.segmentIndex = i;
      matcher.segmentMatcher().matchedSegment.pointIndex = 2 * i;
    }
  });
  for (int i = 0; i < 200; ++i) {
    matcher.copyMatchedSegment(copy);
    EXPECT_EQ(copy.tileId == -1 ? -1 : copy.tileId - 4100, copy.segmentIndex);
    const SBriefSegment seen = source.matchedSegment();
    EXPECT_EQ(seen.tileId == -1 ? -1 : seen.tileId - 4100, seen.segmentIndex);
  }
  matching.join();
  matcher.copyMatchedSegment(copy);
  EXPECT_EQ(copy.tileId, 4299);
  const SBriefSegment last = source.matchedSegment();
  EXPECT_EQ(last.tileId, 4299);
  EXPECT_EQ(last.segmentIndex, 199);
  EXPECT_EQ(last.pointIndex, 398);
}

std::mutex publishedLock;
std::vector<VXMatchedPositionRecord> published;
void recordPublished(const VXMatchedPositionRecord& position) {
  std::lock_guard guard(publishedLock);
  published.push_back(position);
}

// A fix reported on the host's thread reaches the worker within its period and is shown as
// given: raw and matched position alike, its accuracy judged, the callback told.
class RealFixTest : public ::testing::Test {
 protected:
  void SetUp() override {
    {
      std::lock_guard guard(publishedLock);
      published.clear();
    }
    VXCallbackRegistry::instance().set(kMatchedPositionSlot, &recordPublished);
    matcher.selectPositioner(MapMatcher::kRealSource);
  }
  void TearDown() override {
    matcher.shutdown();
    VXCallbackRegistry::instance().clearAll();
  }
  // Waits (up to 5 s) until the current raw position is at the latitude.
  bool shownAt(double latitude) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < end) {
      if (matcher.getCurrentPosition(false).latitude == latitude && matcher.positionSettled()) {
        return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }

  MapMatcher matcher{nullptr, nullptr, VxRouterInitParameters{}, true};
};

TEST_F(RealFixTest, AFixIsShownAsGivenAndReportedOnce) {
  EXPECT_EQ(matcher.getGpsAccuracy(), 0);
  std::thread host(
      [this] { EXPECT_TRUE(matcher.realPositioner().reportPosition(43.737, 7.425, -1, -1, 10)); });
  host.join();
  ASSERT_TRUE(shownAt(43.737));
  for (const bool matched : {false, true}) {
    const GpsPosition shown = matcher.getCurrentPosition(matched);
    EXPECT_EQ(shown.longitude, 7.425);
    EXPECT_EQ(shown.accuracy, 10);
  }
  EXPECT_EQ(matcher.getGpsAccuracy(), 3);
  std::this_thread::sleep_for(MapMatcher::kPositionerPeriod * 3);
  std::lock_guard guard(publishedLock);
  ASSERT_EQ(published.size(), 1u) << "taken once";
  EXPECT_EQ(published[0].latitude, 43.737);
  EXPECT_EQ(published[0].longitude, 7.425);
  EXPECT_EQ(published[0].course, -1) << "no compass and no course";
  EXPECT_EQ(published[0].speed, 0);
  EXPECT_EQ(published[0].accuracy, 10);
}

TEST_F(RealFixTest, NoPositionABurstAndMatchedMode) {
  ASSERT_TRUE(matcher.realPositioner().reportPosition(43.737, 7.425, -1, -1, 10));
  ASSERT_TRUE(shownAt(43.737));
  // (0, 0) is what a source with nothing new holds: it is no position.
  matcher.realPositioner().reportPosition(0, 0, -1, -1, 10);
  matcher.realPositioner().reportPosition(0.0000005, -0.0000005, -1, -1, 10);
  std::this_thread::sleep_for(MapMatcher::kPositionerPeriod * 3);
  EXPECT_EQ(matcher.getCurrentPosition(false).latitude, 43.737);

  // Only the newest fix of a burst is taken.
  std::thread burst([this] {
    for (int i = 1; i <= 1000; ++i) {
      matcher.realPositioner().reportPosition(43.7 + i * 0.00001, 7.4, -1, -1, 10);
    }
  });
  burst.join();
  EXPECT_TRUE(shownAt(43.7 + 1000 * 0.00001));

  // Matching is not built: matched mode keeps showing good fixes as given, and leaves fixes
  // without a course or speed to the tunnel test, which is not built either.
  matcher.setMatchedMode(true);
  matcher.realPositioner().reportPosition(43.74, 7.42, 90, 3, 10);
  EXPECT_TRUE(shownAt(43.74));
  matcher.realPositioner().reportPosition(43.75, 7.42, -1, -1, 10);
  std::this_thread::sleep_for(MapMatcher::kPositionerPeriod * 3);
  EXPECT_EQ(matcher.getCurrentPosition(false).latitude, 43.74);

  // A source not selected keeps the fix and answers false.
  matcher.selectPositioner(MapMatcher::kReplaySource);
  EXPECT_FALSE(matcher.realPositioner().reportPosition(43.76, 7.42, 90, 3, 10));
  EXPECT_TRUE(matcher.positionSettled()) << "only the selected source is waited for";
}

}  // namespace
