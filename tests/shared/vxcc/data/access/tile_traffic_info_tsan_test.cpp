// A published flow tile looked up from several threads at once: the first lookups race to
// build its key index, and every one of them must see the whole index.

#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

#include "shared/vxcc/data/access/TileTrafficInfo.h"

namespace {

TEST(TileTrafficInfoTsanTest, FirstLookupsFromFourThreadsShareOneIndex) {
  constexpr int kSegments = 2000;
  constexpr int kThreads = 4;
  for (int round = 0; round < 20; ++round) {
    SegmentSpeeds speeds;
    for (int32_t index = 0; index < kSegments; ++index) {
      speeds[index << 1] = {{}, {3}, 1 + index % 149};
    }
    auto tile = std::make_shared<TileTrafficInfo>(7);
    ASSERT_TRUE(tile->loadSegmentSpeeds(speeds));
    std::shared_ptr<const TileTrafficInfo> published = tile;

    std::vector<int> foundPerThread(kThreads, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
      threads.emplace_back([&published, &foundPerThread, t] {
        std::vector<SegmentTrafficQuery> queries(kSegments);
        for (int32_t index = 0; index < kSegments; ++index) {
          queries[static_cast<std::size_t>(index)].segmentIndex = index;
        }
        published->lookupSegments(queries);
        for (const SegmentTrafficQuery& query : queries) {
          foundPerThread[static_cast<std::size_t>(t)] +=
              query.found && query.speed == 1 + query.segmentIndex % 149 ? 1 : 0;
        }
      });
    }
    for (std::thread& thread : threads) {
      thread.join();
    }
    EXPECT_EQ(foundPerThread, std::vector<int>(kThreads, kSegments)) << round;
  }
}

}  // namespace
