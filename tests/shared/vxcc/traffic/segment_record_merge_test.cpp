#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "shared/vxcc/traffic/SegmentRecordMerge.h"

namespace {

TrafficSegmentRecord piece(int32_t tile, int32_t segment, uint8_t direction,
                           std::vector<float> splits, std::vector<uint8_t> buckets,
                           int32_t used = 100, uint8_t speed = 50) {
  TrafficSegmentRecord record;
  record.tileId = tile;
  record.segmentIndex = segment;
  record.direction = direction;
  record.length = 100;
  record.usedLength = used;
  record.splits = std::move(splits);
  record.buckets = std::move(buckets);
  record.speed = speed;
  return record;
}

struct NormaliseCase {
  std::vector<float> splits;
  std::vector<uint8_t> buckets;
  std::vector<float> normalisedSplits;
  std::vector<uint8_t> normalisedBuckets;
};

TEST(SegmentRecordNormalise, DropsShortPiecesAndSplitsThatChangeNothing) {
  const std::vector<NormaliseCase> cases{
      // Edges dropped together with the short pieces outside them.
      {{0.002f, 0.5f, 0.998f}, {3, 3, 2, 2}, {0.5f}, {3, 2}},
      // Nothing to do: the record stays as it is, edges included.
      {{0.002f, 0.5f}, {1, 3, 2}, {0.002f, 0.5f}, {1, 3, 2}},
      // Neighbours of one bucket merge.
      {{0.2f, 0.4f, 0.6f}, {1, 1, 1, 2}, {0.6f}, {1, 2}},
      // A split within 0.01 of the one before goes with the piece ending at it.
      {{0.3f, 0.305f, 0.7f}, {1, 2, 3, 4}, {0.3f, 0.7f}, {1, 3, 4}},
      // Every split falls, leaving one piece.
      {{0.5f}, {2, 2}, {}, {2}},
      // Lists that do not agree are left alone.
      {{0.5f}, {2, 2, 2}, {0.5f}, {2, 2, 2}},
  };
  for (const NormaliseCase& c : cases) {
    TrafficSegmentRecord record = piece(1, 1, 1, c.splits, c.buckets);
    normaliseSegmentRecord(record);
    EXPECT_EQ(record.splits, c.normalisedSplits);
    EXPECT_EQ(record.buckets, c.normalisedBuckets);
  }
}

TEST(SegmentRecordMerge, JoinsTheRecordsOfEachSegment) {
  std::vector<TrafficSegmentRecord> records{
      piece(9, 4, 1, {0.5f}, {255, 3}, 50, 60), piece(2, 7, 0, {0.5f}, {1, 2}),
      piece(9, 4, 1, {0.4f}, {2, 255}, 40, 40), piece(2, 3, 1, {0.3f}, {1, 2}),
      piece(2, 3, 1, {}, {4}, 100, 90),         piece(2, 3, 1, {}, {1}, 100, 10),
      piece(2, 3, 0, {0.6f}, {3, 255}),
  };
  mergeSegmentRecords(records);
  ASSERT_EQ(records.size(), 4u);
  // Sorted by tile, then segment and direction.
  EXPECT_EQ(records[0].segmentIndex, 3);
  EXPECT_EQ(records[0].direction, 0);
  EXPECT_EQ(records[1].segmentIndex, 3);
  EXPECT_EQ(records[1].direction, 1);
  EXPECT_EQ(records[2].segmentIndex, 7);
  EXPECT_EQ(records[3].tileId, 9);

  // A record covering the segment whole wins over pieces; the first such one.
  EXPECT_TRUE(records[1].splits.empty());
  EXPECT_EQ(records[1].buckets, std::vector<uint8_t>{4});
  EXPECT_EQ(records[1].speed, 90);

  // Two pieces meeting in their stretches without data join in the order of their splits.
  EXPECT_EQ(records[3].splits, std::vector<float>{0.4f});
  EXPECT_EQ(records[3].buckets, (std::vector<uint8_t>{2, 3}));
  EXPECT_EQ(records[3].usedLength, 90);
  EXPECT_EQ(records[3].speed, (40 * 40 + 50 * 60) / 90);
}

TEST(SegmentRecordMerge, ClipsTheLengthsUsedToTheSegment) {
  std::vector<TrafficSegmentRecord> records{
      piece(1, 1, 1, {0.2f}, {3, 255}, 80, 30),
      piece(1, 1, 1, {0.6f}, {255, 1}, 80, 90),
  };
  mergeSegmentRecords(records);
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].usedLength, 100);
  EXPECT_EQ(records[0].speed, (80 * 30 + 20 * 90) / 100);
}

}  // namespace
