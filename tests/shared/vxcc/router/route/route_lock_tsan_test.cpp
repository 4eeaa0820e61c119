#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <thread>
#include <vector>

#include "shared/vxcc/router/route/CRoute.h"

namespace {

// The routing thread refills a route (reset, input, reservations, appends under the write
// lock) while two readers walk its items and points under the read lock.
TEST(RouteLockThreadsTest, ReadersBesideARefilledRoute) {
  auto route = std::make_shared<CRoute>(1, "");
  std::atomic<bool> writing{true};
  std::atomic<int64_t> seen{0};
  auto read = [&] {
    while (writing.load()) {
      std::shared_lock guard(route->lock);
      int64_t sum = 0;
      for (const std::shared_ptr<RouteItem>& item : route->items) {
        sum += item->distanceToDestination + static_cast<int64_t>(item->points.size());
      }
      for (const int32_t value : route->mercatorPoints) {
        sum += value;
      }
      sum += route->hasInput ? route->input.startMercator[0] : 0;
      seen += sum > 0 ? 1 : 0;
      guard.unlock();
      std::this_thread::yield();
    }
  };
  std::thread first(read);
  std::thread second(read);
  SRouteSolverInput input;
  input.startGeo = {7.41f, 43.72f};
  input.destinationGeo = {7.44f, 43.75f};
  input.startMercator = {17406000, 12075000};
  for (int round = 0; round < 20; ++round) {
    route->reset(round % 2);
    route->setInput(input);
    route->contentFlags = 0x13;
    route->preallocate();
    // More than the reservation, so that the vectors grow under the readers.
    for (int step = 0; step < 150; ++step) {
      std::unique_lock guard(route->lock);
      auto item = std::make_shared<RouteItem>(1, step);
      item->distanceToDestination = step + 1;
      item->points.push_back({step, step});
      route->items.push_back(std::move(item));
      route->mercatorPoints.insert(route->mercatorPoints.end(), {step, step + 1, step + 2});
    }
  }
  writing = false;
  first.join();
  second.join();
  std::shared_lock guard(route->lock);
  EXPECT_EQ(route->items.size(), 150u);
}

}  // namespace
