/*
 * Calls generateRouteUniqueId from four threads at once, 500 times each, and requires all 2000
 * results to be distinct, so concurrent calls must never hand out the same id.
 */
#include <gtest/gtest.h>

#include <set>
#include <thread>
#include <vector>

#include "shared/vxcc/router/route/RouteUniqueId.h"

namespace {

TEST(RouteUniqueIdThreadsTest, FourThreadsGetDistinctIds) {
  constexpr int kThreads = 4;
  constexpr int kIdsPerThread = 500;
  std::vector<std::vector<int32_t>> ids(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // Each thread appends only to its own vector, so collecting the ids needs no lock.
    threads.emplace_back([&ids, t] {
      for (int i = 0; i < kIdsPerThread; ++i) {
        ids[t].push_back(generateRouteUniqueId());
      }
    });
  }
  for (std::thread& thread : threads) {
    thread.join();
  }
  std::set<int32_t> distinct;
  for (const auto& ofThread : ids) {
    distinct.insert(ofThread.begin(), ofThread.end());
  }
  EXPECT_EQ(distinct.size(), static_cast<std::size_t>(kThreads * kIdsPerThread));
}

}  // namespace
