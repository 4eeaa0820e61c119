/*
 * The tests check the traffic segment list decoder on fixed byte lists, including faulty ones, and
 * check that the tools writer's output decodes back to the same records. A decode either succeeds
 * and moves the cursor past the bytes it read, or fails, clears the output vector and leaves the
 * cursor at 0. A last test checks that trafficClassBit and trafficClassIndex invert each other for
 * indices 1 to 6.
 */
#include "shared/vxcc/traffic/TrafficSegmentList.h"

#include <gtest/gtest.h>

#include <vector>

#include "shared/vxcc/traffic/TrafficClass.h"
#include "tools/trafficdata/TrafficSegmentListWriter.h"

namespace {

// Decodes `bytes` from offset 0 and reports where the cursor ended.
bool decode(std::vector<uint8_t> bytes, std::vector<TrafficSegmentRecord>& records,
            std::size_t& cursorAfter) {
  // The stream reads the test's own copy of the bytes, so the cursor position is an offset into
  // that copy.
  MemoryStream stream(bytes.data(), bytes.size());
  const bool decoded = decodeTrafficSegmentList(stream, records);
  cursorAfter = stream.position();
  return decoded;
}

const std::vector<uint8_t> kTwoRecords = {0x02, 0x00, 0x00, 0x00, 0x03, 0x85, 0x01, 0x07,
                                          0x10, 0x05, 0x0A, 0x80, 0x00, 0x02, 0x40, 0x01};

TEST(TrafficSegmentListTest, DecodesDeltaCodedRecords) {
  std::vector<TrafficSegmentRecord> records;
  std::size_t cursor = 0;
  ASSERT_TRUE(decode(kTwoRecords, records, cursor));
  // A successful decode reads every byte, leaving nothing after the second record.
  EXPECT_EQ(cursor, kTwoRecords.size());
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].tileId, 133);
  EXPECT_EQ(records[0].direction, 1);
  EXPECT_EQ(records[0].segmentIndex, 3);
  EXPECT_EQ(records[0].speed, 66);
  EXPECT_EQ(records[0].buckets, (std::vector<uint8_t>{4, 9}));
  EXPECT_EQ(records[0].splits, (std::vector<float>{0.5f}));
  // No tile flag: the record continues the tile and key of the one before.
  EXPECT_EQ(records[1].tileId, 133);
  EXPECT_EQ(records[1].direction, 1);
  EXPECT_EQ(records[1].segmentIndex, 4);
  EXPECT_EQ(records[1].speed, 2);
  EXPECT_EQ(records[1].buckets, (std::vector<uint8_t>{0}));
  EXPECT_TRUE(records[1].splits.empty());
}

TEST(TrafficSegmentListTest, FaultyListsLeaveNoRecordsAndTheCursorInPlace) {
  std::vector<uint8_t> truncated = kTwoRecords;
  truncated.pop_back();
  std::vector<uint8_t> longVarint = {0x01, 0x00, 0x00, 0x00, 0x01};
  longVarint.insert(longVarint.end(), 11, 0x80);
  longVarint.insert(longVarint.end(), {0x00, 0x00, 0x00, 0x00});
  const std::vector<std::vector<uint8_t>> faulty = {
      {},
      {0x02, 0x00},
      truncated,
      {0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00},
      longVarint,
      // Two records announced, the bytes of one present.
      {0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},
  };
  for (const auto& bytes : faulty) {
    // The output starts with three records and the cursor with 99, so the checks below show that a
    // failed decode clears the records and writes the cursor.
    std::vector<TrafficSegmentRecord> records(3);
    std::size_t cursor = 99;
    EXPECT_FALSE(decode(bytes, records, cursor)) << bytes.size();
    EXPECT_TRUE(records.empty());
    EXPECT_EQ(cursor, 0u);
  }
}

TEST(TrafficSegmentListTest, FirstRecordWithoutTileFlagKeepsTileZero) {
  std::vector<TrafficSegmentRecord> records;
  std::size_t cursor = 0;
  // The decoder accepts this list even though it sets no tile, and it yields tile 0, segment index
  // 2 and a single bucket of 255.
  ASSERT_TRUE(decode({0x01, 0x00, 0x00, 0x00, 0x00, 0x04, 0x00, 0x00}, records, cursor));
  EXPECT_EQ(records[0].tileId, 0);
  EXPECT_EQ(records[0].segmentIndex, 2);
  EXPECT_EQ(records[0].buckets, (std::vector<uint8_t>{255}));
}

TEST(TrafficSegmentListTest, WriterOutputDecodesToTheSameRecords) {
  std::vector<TrafficSegmentRecord> written;
  // The tiles run in ascending order, with segments 0, 3, ... 39 inside each tile. That gives 14
  // records per tile and 42 in all, sorted as the delta coding needs.
  for (int32_t tile : {7, 9, 300000}) {
    for (int32_t segment = 0; segment < 40; segment += 3) {
      TrafficSegmentRecord record;
      record.tileId = tile;
      record.segmentIndex = segment;
      record.direction = static_cast<uint8_t>(segment % 2);
      // The largest segment is 39, so the speed goes up to 4 * 39 + 2 = 158 and fits a uint8_t.
      record.speed = static_cast<uint8_t>(4 * (segment % 60) + 2);
      for (int split = 0; split < segment % 4; ++split) {
        // The splits are multiples of 1/8, which a float holds exactly, so EXPECT_EQ compares them
        // without rounding.
        record.splits.push_back(static_cast<float>(split + 1) / 8.0f);
      }
      for (std::size_t piece = 0; piece <= record.splits.size(); ++piece) {
        // There is one more bucket than there are splits, as a record must have. The first bucket
        // is 255 and the rest are 1, 2, 3.
        record.buckets.push_back(static_cast<uint8_t>(piece == 0 ? 255 : piece));
      }
      written.push_back(record);
    }
  }
  const auto bytes = encodeTrafficSegmentList(written);
  ASSERT_TRUE(bytes.has_value());
  std::vector<TrafficSegmentRecord> read;
  std::size_t cursor = 0;
  ASSERT_TRUE(decode(*bytes, read, cursor));
  ASSERT_EQ(read.size(), written.size());
  for (std::size_t i = 0; i < read.size(); ++i) {
    EXPECT_EQ(read[i].tileId, written[i].tileId) << i;
    EXPECT_EQ(read[i].segmentIndex, written[i].segmentIndex) << i;
    EXPECT_EQ(read[i].direction, written[i].direction) << i;
    EXPECT_EQ(read[i].speed, written[i].speed) << i;
    EXPECT_EQ(read[i].splits, written[i].splits) << i;
    EXPECT_EQ(read[i].buckets, written[i].buckets) << i;
  }
  // Unsorted input cannot be delta coded.
  std::swap(written[0], written[1]);
  // After the swap, tile 7's segment 3 comes before its segment 0, so the encoder returns no
  // bytes.
  EXPECT_FALSE(encodeTrafficSegmentList(written).has_value());
}

TEST(TrafficClassTest, BitAndIndexAreInverse) {
  for (int index = 1; index <= 6; ++index) {
    EXPECT_EQ(trafficClassIndex(trafficClassBit(index)), index);
  }
  EXPECT_EQ(trafficClassBit(0), 1);
  EXPECT_EQ(trafficClassBit(7), 1);
  EXPECT_EQ(trafficClassIndex(1), 0);
  // Indices outside 1..6 give bit 1, and the values 1 and 3 both give index 0.
  EXPECT_EQ(trafficClassIndex(3), 0);
}

}  // namespace
