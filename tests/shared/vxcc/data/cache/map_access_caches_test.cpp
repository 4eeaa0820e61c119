// The least-recently-used caches of map access: by entry count, and road tiles by memory.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "shared/vxcc/data/cache/LruCache.h"
#include "shared/vxcc/data/cache/RoadTileMap.h"

namespace {

TEST(LruCacheTest, EleventhInsertEvictsDownToEightyPercentLeastRecentlyUsedFirst) {
  LruCache<std::string> cache(10);
  for (uint32_t key = 1; key <= 10; ++key) {
    cache.insert(key, "text " + std::to_string(key));
  }
  EXPECT_EQ(cache.size(), 10u);
  // Touching 1 and 2 makes 3, 4 and 5 the least recently used.
  EXPECT_EQ(cache.find(1, true), "text 1");
  EXPECT_EQ(cache.find(2, true), "text 2");
  EXPECT_EQ(cache.find(3, false), "text 3");  // a look without touch moves nothing
  // The eleventh entry exceeds the capacity of 10, and eviction runs down to 80 %, eight entries,
  // removing the three least recently used.
  EXPECT_EQ(cache.insert(11, "text 11"), "text 11");
  EXPECT_EQ(cache.size(), 8u);
  // With the default weight each entry counts one, so weight equals size.
  EXPECT_EQ(cache.weight(), 8u);
  for (const uint32_t gone : {3u, 4u, 5u}) {
    // A miss returns an empty string here.
    EXPECT_EQ(cache.find(gone, false), "") << gone;
  }
  for (const uint32_t kept : {1u, 2u, 6u, 7u, 8u, 9u, 10u, 11u}) {
    EXPECT_EQ(cache.find(kept, false), "text " + std::to_string(kept)) << kept;
  }
}

TEST(LruCacheTest, ReinsertingAKeyReplacesItsEntry) {
  LruCache<std::string> cache(10);
  cache.insert(7, "old");
  cache.insert(8, "other");
  // insert returns the value now stored under the key.
  EXPECT_EQ(cache.insert(7, "new"), "new");
  EXPECT_EQ(cache.size(), 2u);
  EXPECT_EQ(cache.find(7, true), "new");
  cache.clear();
  EXPECT_EQ(cache.size(), 0u);
  EXPECT_EQ(cache.weight(), 0u);
  EXPECT_EQ(cache.find(7, true), "");
}

struct Heavy {
  // Weighs each string by its length, so the capacity counts characters.
  uint64_t operator()(const std::string& value) const { return value.size(); }
};

TEST(LruCacheTest, TheNewestEntryStaysEvenWhenItAloneIsOverTheCapacity) {
  LruCache<std::string, Heavy> cache(4);
  cache.insert(1, "ab");
  // Eight characters exceed the capacity of 4; eviction removes "ab" but keeps the entry just
  // inserted.
  cache.insert(2, "abcdefgh");
  EXPECT_EQ(cache.size(), 1u);
  EXPECT_EQ(cache.find(2, false), "abcdefgh");
  EXPECT_EQ(cache.weight(), 8u);
}

std::shared_ptr<RoadTile> roadTile(int32_t id, std::size_t segments) {
  auto tile = std::make_shared<RoadTile>();
  tile->tileId = id;
  tile->segments.resize(segments);
  tile->elements.resize(segments);
  tile->points.resize(segments * 2);
  return tile;
}

TEST(RoadTileMapTest, WithCapacityZeroOnlyTheLastTileIsKept) {
  // With capacity 0 every insert is over the bound, so eviction leaves only the newest tile.
  RoadTileMap map(0);
  const auto first = roadTile(1, 3);
  const auto second = roadTile(2, 1);
  EXPECT_EQ(map.insert(1, first), first);
  EXPECT_EQ(map.insert(2, second), second);
  EXPECT_EQ(map.size(), 1u);
  EXPECT_EQ(map.find(1, true), nullptr);
  EXPECT_EQ(map.find(2, true), second);
  // The same key twice keeps one entry.
  map.insert(2, second);
  EXPECT_EQ(map.size(), 1u);
}

TEST(RoadTileMapTest, TilesWeighTheirRecordsAndTheirListsCapacity) {
  const auto empty = roadTile(1, 0);
  const RoadTileWeight weigh;
  EXPECT_EQ(weigh(empty), 700u);
  const auto tile = roadTile(2, 10);
  // 700 per tile, 52 per segment, 32 per element, plus the points list's capacity times the size
  // of a position.
  const uint64_t expected =
      700 + 52 * 10 + 32 * 10 + tile->points.capacity() * sizeof(MercatorPosition);
  EXPECT_EQ(weigh(tile), expected);
  // Room for exactly two such tiles: the third insert evicts down to 80 %.
  RoadTileMap map(static_cast<uint32_t>(2 * expected));
  map.insert(1, roadTile(1, 10));
  map.insert(2, roadTile(2, 10));
  EXPECT_EQ(map.size(), 2u);
  // The third tile brings the weight to three tiles against room for two; 80 % of two tiles is 1.6
  // tiles, so both older tiles go.
  map.insert(3, roadTile(3, 10));
  EXPECT_EQ(map.size(), 1u);
  EXPECT_NE(map.find(3, false), nullptr);
}

TEST(LruCacheTest, ConcurrentInsertsAndFindsKeepTheBound) {
  LruCache<std::shared_ptr<int>> cache(50);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&cache, t] {
      for (uint32_t i = 0; i < 2000; ++i) {
        // Four threads share keys 0..199, with overlapping finds and inserts against a bound of
        // 50.
        const uint32_t key = (i * 7 + static_cast<uint32_t>(t)) % 200;
        if (!cache.find(key, true)) {
          cache.insert(key, std::make_shared<int>(static_cast<int>(key)));
        }
      }
    });
  }
  for (std::thread& thread : threads) {
    thread.join();
  }
  // Only the bound is checked, since which keys survive depends on how the threads interleave.
  EXPECT_LE(cache.size(), 50u);
}

}  // namespace
