/*
 * Checks that a tracker queues events and screen views in order and hands them to its sink only on
 * dispatch. Dispatch can be called directly or driven by a dispatch interval on the main loop. The
 * shared Analytics object builds trackers that use the sink set on it.
 */
#include <gtest/gtest.h>

#include <chrono>

#include "platform/analytics/AnalyticsTracker.h"
#include "platform/runloop/MainLoop.h"

namespace platform {
namespace {

using namespace std::chrono_literals;

TEST(AnalyticsTrackerTest, HitsWaitInOrderUntilDispatched) {
  auto sink = std::make_shared<RecordingAnalyticsSink>();
  AnalyticsTracker tracker("UA-TEST-1", sink);
  tracker.sendEvent("YPK iOS app", "App started", std::nullopt, std::nullopt);
  tracker.setScreenName("Test Screen");
  tracker.sendScreenView();
  tracker.sendEvent("YPK iOS app", "Guide closed", "Monaco", 1.5);
  EXPECT_EQ(tracker.queuedHitCount(), 3u);
  EXPECT_TRUE(sink->hits().empty());

  tracker.dispatch();
  const auto hits = sink->hits();
  ASSERT_EQ(hits.size(), 3u);
  EXPECT_EQ(hits[0], (AnalyticsHit{AnalyticsHitKind::Event, "UA-TEST-1", "YPK iOS app",
                                   "App started", std::nullopt, std::nullopt, ""}));
  // The screen view picks up the name set before sendScreenView.
  EXPECT_EQ(hits[1].kind, AnalyticsHitKind::ScreenView);
  EXPECT_EQ(hits[1].screenName, "Test Screen");
  EXPECT_EQ(hits[2].label, "Monaco");
  EXPECT_EQ(hits[2].value, 1.5);
  EXPECT_EQ(tracker.queuedHitCount(), 0u);
  // The first dispatch emptied the queue, so a second one sends nothing new.
  tracker.dispatch();
  EXPECT_EQ(sink->hits().size(), 3u);
}

TEST(AnalyticsTrackerTest, DispatchIntervalSendsQueuedHitsFromTheMainLoop) {
  MainLoop::bindToCurrentThread();
  auto sink = std::make_shared<RecordingAnalyticsSink>();
  AnalyticsTracker tracker("UA-TEST-1", sink);
  tracker.setDispatchInterval(std::chrono::duration<double>(0.02));
  EXPECT_EQ(tracker.dispatchInterval().count(), 0.02);
  tracker.sendEvent("c", "a", std::nullopt, std::nullopt);
  // With a 0.02 second interval the hit arrives without an explicit dispatch; 20 seconds is only
  // an upper bound on the wait.
  EXPECT_TRUE(MainLoop::runUntil([&] { return sink->hits().size() == 1; }, 20s));

  // An interval of zero turns automatic dispatch off, so the second hit never reaches the sink
  // during 100 ms of running.
  tracker.setDispatchInterval(std::chrono::duration<double>(0));
  tracker.sendEvent("c", "b", std::nullopt, std::nullopt);
  MainLoop::runFor(100ms);
  EXPECT_EQ(sink->hits().size(), 1u);
}

TEST(AnalyticsTrackerTest, SharedTrackersSendToTheSinkSetAndDropHitsWithoutOne) {
  auto& analytics = Analytics::shared();
  auto unrecorded = analytics.trackerWithTrackingId("");
  unrecorded->sendEvent("c", "a", std::nullopt, std::nullopt);
  unrecorded->dispatch();  // dropped, nothing to see

  auto sink = std::make_shared<RecordingAnalyticsSink>();
  analytics.setSink(sink);
  auto tracker = analytics.trackerWithTrackingId("UA-TEST-2");
  EXPECT_EQ(analytics.defaultTracker(), tracker);
  tracker->sendEvent("c", "a", std::nullopt, std::nullopt);
  tracker->dispatch();
  ASSERT_EQ(sink->hits().size(), 1u);
  EXPECT_EQ(sink->hits()[0].trackingId, "UA-TEST-2");
  // The sink is shared process state, so it is cleared before the local sink is released.
  analytics.setSink(nullptr);
}

}  // namespace
}  // namespace platform
