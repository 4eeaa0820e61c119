// A tile's packed flow: exported to its editable form, rebuilt from it, and looked up.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "shared/vxcc/data/access/TileTrafficInfo.h"

namespace {

// Export turns a byte position into position / 255, so 255 becomes exactly 1.0 and 51 becomes 0.2.
float exported(uint8_t position) {
  return static_cast<float>(position / 255.0);
}

TEST(TileTrafficInfoTest, ExportGivesEachEntryItsOwnSplitPointsAndSpeed) {
  TileTrafficInfo info(5);
  // Segment 3 start to end: closed up to half its length, then bucket 2.
  const SplitPoint closedHalf[] = {{127, 0}};
  // Key 7 is segment 3 shifted left once, with direction 1 in the low bit, the same key form
  // lookupSegments builds in the last test.
  info.append(7, 1, closedHalf, 2);
  // Segment 3 the other way: no split point, no data.
  info.append(6, 0, {}, kTrafficBucketNoData);
  // Segment 4: two split points, the first piece without data.
  const SplitPoint two[] = {{64, 255}, {255, 3}};
  info.append(9, 55, two, 4);

  SegmentSpeeds speeds;
  info.exportSegmentSpeeds(speeds);

  ASSERT_EQ(speeds.size(), 3u);
  EXPECT_EQ(speeds[7].splits, std::vector<float>{exported(127)});
  // Each split point's bucket belongs to the piece before it, and the entry's last bucket closes
  // the list, so one split gives two buckets.
  EXPECT_EQ(speeds[7].buckets, (std::vector<uint8_t>{0, 2}));
  EXPECT_EQ(speeds[7].speed, 1);
  EXPECT_TRUE(speeds[6].splits.empty());
  // kTrafficBucketNoData comes back as 255.
  EXPECT_EQ(speeds[6].buckets, std::vector<uint8_t>{255});
  EXPECT_EQ(speeds[9].splits, (std::vector<float>{exported(64), 1.0f}));
  EXPECT_EQ(speeds[9].buckets, (std::vector<uint8_t>{255, 3, 4}));
  EXPECT_EQ(speeds[9].speed, 55);
  EXPECT_EQ(info.tileId(), 5);
  // The count spans the split points of every entry: one from key 7 and two from key 9.
  EXPECT_EQ(info.splitPointCount(), 3);
}

TEST(TileTrafficInfoTest, ExportAppendsToWhatTheMapHolds) {
  TileTrafficInfo info;
  const SplitPoint one[] = {{51, 1}};
  info.append(5, 40, one, 3);
  SegmentSpeeds speeds;
  speeds[5].splits = {0.1f};
  speeds[5].buckets = {2, 2};

  info.exportSegmentSpeeds(speeds);

  // Export appends to the vectors already in the map and overwrites only the speed; 51 / 255 gives
  // the 0.2.
  EXPECT_EQ(speeds[5].splits, (std::vector<float>{0.1f, 0.2f}));
  EXPECT_EQ(speeds[5].buckets, (std::vector<uint8_t>{2, 2, 1, 3}));
  EXPECT_EQ(speeds[5].speed, 40);
}

TEST(TileTrafficInfoTest, LoadGrowsBothArraysBy128AndExportsWhatItLoaded) {
  TileTrafficInfo info;
  // A fresh tile has room for 128 entries and 128 split points.
  EXPECT_EQ(info.entryCapacity(), 128);
  EXPECT_EQ(info.splitCapacity(), 128);
  SegmentSpeeds speeds;
  for (int32_t key = 0; key < 200; ++key) {
    speeds[key] = {{0.5f}, {1, static_cast<uint8_t>(key % 5)}, key % 150};
  }

  ASSERT_TRUE(info.loadSegmentSpeeds(speeds));

  EXPECT_EQ(info.entryCount(), 200);
  // 200 entries take two steps of 128, so both capacities end at 256.
  EXPECT_EQ(info.entryCapacity(), 256);
  EXPECT_EQ(info.splitPointCount(), 200);
  EXPECT_EQ(info.splitCapacity(), 256);
  SegmentSpeeds back;
  info.exportSegmentSpeeds(back);
  ASSERT_EQ(back.size(), speeds.size());
  for (const auto& [key, traffic] : speeds) {
    // 0.5 × 255 truncates to 127.
    EXPECT_EQ(back[key].splits, std::vector<float>{exported(127)}) << key;
    EXPECT_EQ(back[key].buckets, traffic.buckets) << key;
    EXPECT_EQ(back[key].speed, traffic.speed) << key;
  }

  // A second load replaces everything, and capacity falls back to 128 for a single entry.
  ASSERT_TRUE(info.loadSegmentSpeeds({{4, {{}, {2}, 30}}}));
  EXPECT_EQ(info.entryCount(), 1);
  EXPECT_EQ(info.entryCapacity(), 128);
  EXPECT_EQ(info.splitPointCount(), 0);
}

TEST(TileTrafficInfoTest, LoadKeepsEveryEntryConsistentWithHostileEditableForms) {
  constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* what;
    SegmentTraffic traffic;
    std::vector<SplitPoint> splits;
    uint8_t lastBucket;
  };
  // Positions clamp into 0..255 with NaN read as 0; buckets missing for later pieces become 255;
  // 0.25 and 0.75 truncate to 63 and 191.
  const Case cases[] = {
      {"positions outside 0..1 and NaN",
       {{-1.0f, 2.0f, kNaN}, {1, 2, 3, 4}, 20},
       {{0, 1}, {255, 2}, {0, 3}},
       4},
      {"buckets missing", {{0.25f, 0.75f}, {1}, 20}, {{63, 1}, {191, 255}}, 255},
      {"no bucket at all", {{}, {}, 20}, {}, 255},
  };
  for (const Case& c : cases) {
    TileTrafficInfo info;
    ASSERT_TRUE(info.loadSegmentSpeeds({{3, c.traffic}}));
    ASSERT_EQ(info.entryCount(), 1) << c.what;
    EXPECT_EQ(info.entries()[0].splitCount, c.splits.size()) << c.what;
    EXPECT_EQ(info.entries()[0].lastBucket, c.lastBucket) << c.what;
    ASSERT_EQ(info.splitPoints().size(), c.splits.size()) << c.what;
    for (std::size_t i = 0; i < c.splits.size(); ++i) {
      EXPECT_EQ(info.splitPoints()[i].position, c.splits[i].position) << c.what << i;
      EXPECT_EQ(info.splitPoints()[i].bucket, c.splits[i].bucket) << c.what << i;
    }
  }

  // An entry counts its split points in a byte: 300 split positions keep the first 255,
  // so the entries after it still find their own.
  SegmentTraffic many{std::vector<float>(300, 0.5f), std::vector<uint8_t>(301, 1), 20};
  // Bucket 255 follows the 255th kept split, so it becomes the last bucket of the cut-down entry.
  many.buckets[255] = 3;
  TileTrafficInfo info;
  ASSERT_TRUE(info.loadSegmentSpeeds({{3, many}}));
  EXPECT_EQ(info.entries()[0].splitCount, 255);
  EXPECT_EQ(info.entries()[0].lastBucket, 3);
  EXPECT_EQ(info.splitPointCount(), 255);
}

TEST(TileTrafficInfoTest, LookupFillsFoundSegmentsAndLeavesOthersAsTheyWere) {
  TileTrafficInfo info(12);
  const SplitPoint split[] = {{51, 0}};
  // Keys are the segment index shifted left once with the direction in bit 0; segment 2 in
  // direction 1 gives 5.
  info.append(2 << 1 | 1, 1, split, 3);
  info.append(4 << 1, 60, {}, 4);
  std::vector<SegmentTrafficQuery> queries(3);
  queries[0].segmentIndex = 2;
  queries[0].direction = 1;
  queries[1].segmentIndex = 4;
  queries[2].segmentIndex = 4;
  queries[2].direction = 1;
  queries[2].speed = 9;
  // The third query matches no key, and its preset speed and buckets show what an unfound query
  // keeps.
  queries[2].buckets = {7};

  info.lookupSegments(queries);

  EXPECT_TRUE(queries[0].found);
  EXPECT_EQ(queries[0].speed, 1);
  EXPECT_EQ(queries[0].splits, std::vector<float>{exported(51)});
  EXPECT_EQ(queries[0].buckets, (std::vector<uint8_t>{0, 3}));
  EXPECT_TRUE(queries[1].found);
  EXPECT_EQ(queries[1].speed, 60);
  EXPECT_TRUE(queries[1].splits.empty());
  EXPECT_EQ(queries[1].buckets, std::vector<uint8_t>{4});
  EXPECT_FALSE(queries[2].found);
  EXPECT_EQ(queries[2].speed, 9);
  EXPECT_EQ(queries[2].buckets, std::vector<uint8_t>{7});

  // A rebuild drops the index the lookup made.
  ASSERT_TRUE(info.loadSegmentSpeeds({{4 << 1 | 1, {{}, {2}, 33}}}));
  std::vector<SegmentTrafficQuery> again(2);
  again[0].segmentIndex = 4;
  again[0].direction = 1;
  again[1].segmentIndex = 2;
  again[1].direction = 1;
  info.lookupSegments(again);
  EXPECT_TRUE(again[0].found);
  EXPECT_EQ(again[0].speed, 33);
  // Segment 2 was dropped by the reload, although the earlier lookup had found it.
  EXPECT_FALSE(again[1].found);
}

}  // namespace
