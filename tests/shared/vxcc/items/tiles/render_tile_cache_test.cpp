/*
 * Tests RenderTileCache through a minimal tile type whose estimatedBytes returns a fixed size. The
 * tests cover eviction by recency once the byte budget overflows, a single tile larger than the
 * whole budget, replacement by put, erase, and clear. After clear, the third test expects the byte
 * count to stay as it was until the next put.
 */
#include <gtest/gtest.h>

#include <memory>

#include "shared/vxcc/items/tiles/RenderTileCache.h"

namespace {

// The cache needs only a byte size from its tile type, and estimatedBytes gives it.
struct SizedTile {
  uint64_t bytes = 0;
  uint64_t estimatedBytes() const { return bytes; }
};

std::shared_ptr<SizedTile> tile(uint64_t bytes) {
  return std::make_shared<SizedTile>(SizedTile{bytes});
}

// With a 1000-byte budget, the fourth 300-byte put brings the total to 1200, which is past the
// budget. The test expects 600 afterwards, at or below four fifths (800), so two tiles are
// evicted.
TEST(RenderTileCacheTest, EvictsLeastRecentlyUsedDownToFourFifths) {
  RenderTileCache<SizedTile> cache(1000);
  cache.put(1, tile(300));
  cache.put(2, tile(300));
  cache.put(3, tile(300));
  // A lookup is a use: tile 1 is kept, 2 and 3 go when the fourth overflows.
  EXPECT_NE(cache.get(1), nullptr);
  cache.put(4, tile(300));
  EXPECT_EQ(cache.usedBytes(), 600u);
  EXPECT_EQ(cache.get(2), nullptr);
  EXPECT_EQ(cache.get(3), nullptr);
  EXPECT_NE(cache.get(1), nullptr);
  EXPECT_NE(cache.get(4), nullptr);
}

// The 5000-byte put takes the total to 5100, so the older 100-byte tile is evicted and the
// oversized one remains as the only entry.
TEST(RenderTileCacheTest, AnOversizedTileStaysAlone) {
  RenderTileCache<SizedTile> cache(1000);
  cache.put(1, tile(100));
  cache.put(2, tile(5000));
  EXPECT_EQ(cache.size(), 1u);
  EXPECT_NE(cache.get(2), nullptr);
}

TEST(RenderTileCacheTest, PutReplacesAndClearLeavesTheCountForTheNextPut) {
  RenderTileCache<SizedTile> cache(1000);
  cache.put(1, tile(100));
  cache.put(2, tile(100));
  auto replacement = tile(400);
  EXPECT_EQ(cache.put(1, replacement), replacement);
  EXPECT_EQ(cache.get(1), replacement);
  EXPECT_EQ(cache.usedBytes(), 500u);
  EXPECT_EQ(cache.keys(), (std::vector<uint32_t>{1, 2}));
  cache.erase(2);
  EXPECT_EQ(cache.usedBytes(), 400u);
  cache.clear();
  EXPECT_EQ(cache.size(), 0u);
  // clear empties the entries but leaves usedBytes at 400; the put below brings it down to the new
  // tile's 50.
  EXPECT_EQ(cache.usedBytes(), 400u);
  cache.put(7, tile(50));
  EXPECT_EQ(cache.usedBytes(), 50u);
  // A handle handed out keeps its tile after eviction.
  auto held = cache.get(7);
  cache.clear();
  EXPECT_EQ(held->bytes, 50u);
}

}  // namespace
