#include "shared/vxcc/positioning/MapMatcher.h"

#include <gtest/gtest.h>

#include <thread>

#include "shared/vxcc/router/RouteManager.h"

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
  {
    std::lock_guard guard(matcher.matcherLock());
    segments.bufferCentre = GpsPosition(43.7, 7.4, 90.0, 10.0, 5.0);
    segments.candidates.resize(2);
    segments.nodeMap[7] = {{4101, 0}, {4102, 1}};
    segments.matchedSegment.segmentIndex = 5;
  }
  std::thread host([&matcher] { matcher.clearMemory(); });
  host.join();
  std::lock_guard guard(matcher.matcherLock());
  EXPECT_TRUE(segments.candidates.empty());
  EXPECT_TRUE(segments.nodeMap.empty());
  EXPECT_EQ(segments.bufferCentre.x, 1 << 24);
  EXPECT_EQ(segments.bufferCentre.latitude, 0.0);
  // The last match stays: the next matching still starts from it.
  EXPECT_EQ(segments.matchedSegment.segmentIndex, 5);
}

}  // namespace
