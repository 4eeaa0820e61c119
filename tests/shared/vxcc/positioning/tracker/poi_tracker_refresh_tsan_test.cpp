#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "shared/vxcc/base/callbacks/VXCallbackRegistry.h"
#include "shared/vxcc/positioning/tracker/POITracker.h"
#include "shared/vxcc/positioning/tracker/VXPlaceTrackerCallbacks.h"

namespace {

constexpr int kRefreshes = 40;

std::atomic<POITracker*> gTracker{nullptr};
std::atomic<int> gAnswers{0};

// Far enough from the car (55 km) that detection passes them over.
VXTrackablePOI farPlace(int32_t id, double latitude) {
  VXTrackablePOI place;
  place.poiID = id;
  place.latitude = latitude + 0.5;
  place.longitude = 0.0;
  return place;
}

// The host answers at once, on the asking thread, from inside the request.
void answerInside(double latitude, double, int32_t) {
  gTracker.load()->setTrackedPois(0, {farPlace(gAnswers.load() + 1, latitude)});
  gAnswers.fetch_add(1);
}

TEST(PoiTrackerRefreshTest, TheHostAnswersFromInsideEveryRequestWhileOthersWait) {
  POITracker tracker(nullptr, VxRouterInitParameters{});
  gTracker.store(&tracker);
  VXCallbackRegistry::instance().set(kUpdatePOIsInRadiusSlot, &answerInside);
  std::atomic<bool> done{false};
  // Each location lies 6.6 km from the last, out of the 5 km around the last request.
  std::thread matcher([&] {
    for (int step = 0; step < kRefreshes; ++step) {
      PoiTrackerPosition position;
      position.latitude = step % 2 == 0 ? 0.06 : 0.0;
      tracker.testAtNewLocation(position, SegmentForMatching{}, nullptr, nullptr);
    }
    done.store(true);
  });
  // Meanwhile another thread hands places in and forces requests of its own, answered inside
  // them too, waiting for any refresh under way.
  std::vector<MercatorPosition> points;
  int forced = 0;
  for (int32_t id = 0; !done.load(); ++id, ++forced) {
    tracker.setTrackedPois(1, {farPlace(id, 0.0)});
    tracker.getTrackedPoiPoints(0, points);
    tracker.forceUpdate();
  }
  matcher.join();
  EXPECT_EQ(gAnswers.load(), kRefreshes + forced);
  tracker.getTrackedPoiPoints(0, points);
  EXPECT_EQ(points.size(), 1u);
  VXCallbackRegistry::instance().clearAll();
}

}  // namespace
