// A tile's flow exported into its editable form.

#include <gtest/gtest.h>

#include "shared/vxcc/data/access/TileTrafficInfo.h"

namespace {

TEST(TileTrafficInfoTest, ExportGivesEachEntryItsOwnChangePointsAndSpeed) {
  TileTrafficInfo info;
  // Segment 3 start to end: a closed piece up to half its length, then level 2.
  info.entries.push_back({7, 1, 1, 2});
  // Segment 3 the other way: no change point, no data.
  info.entries.push_back({6, 0, 0, TrafficSegmentEntry::kNoLevel});
  // Segment 4: two change points, the first without data.
  info.entries.push_back({9, 55, 2, 4});
  info.changePoints = {{127, 0}, {64, -1}, {255, 3}};

  SegmentSpeeds speeds;
  info.exportSegmentSpeeds(speeds);

  ASSERT_EQ(speeds.size(), 3u);
  EXPECT_EQ(speeds[7].splits, std::vector<float>{static_cast<float>(127 / 255.0)});
  EXPECT_EQ(speeds[7].buckets, (std::vector<uint8_t>{0, 2}));
  EXPECT_EQ(speeds[7].speed, 1);
  EXPECT_TRUE(speeds[6].splits.empty());
  EXPECT_EQ(speeds[6].buckets, std::vector<uint8_t>{255});
  EXPECT_EQ(speeds[6].speed, 0);
  EXPECT_EQ(speeds[9].splits,
            (std::vector<float>{static_cast<float>(64 / 255.0), static_cast<float>(1.0)}));
  EXPECT_EQ(speeds[9].buckets, (std::vector<uint8_t>{255, 3, 4}));
  EXPECT_EQ(speeds[9].speed, 55);
}

TEST(TileTrafficInfoTest, ExportAppendsToWhatTheMapHolds) {
  TileTrafficInfo info;
  info.entries.push_back({5, 40, 1, 3});
  info.changePoints = {{51, 1}};
  SegmentSpeeds speeds;
  speeds[5].splits = {0.1f};
  speeds[5].buckets = {2, 2};

  info.exportSegmentSpeeds(speeds);

  EXPECT_EQ(speeds[5].splits, (std::vector<float>{0.1f, 0.2f}));
  EXPECT_EQ(speeds[5].buckets, (std::vector<uint8_t>{2, 2, 1, 3}));
  EXPECT_EQ(speeds[5].speed, 40);
}

TEST(TileTrafficInfoTest, ExportNeverReadsPastTheChangePoints) {
  TileTrafficInfo info;
  info.entries.push_back({2, 30, 2, 1});
  info.entries.push_back({4, 20, 200, 2});
  info.changePoints = {{10, 1}, {20, 2}, {30, 3}};

  SegmentSpeeds speeds;
  info.exportSegmentSpeeds(speeds);

  EXPECT_EQ(speeds[2].buckets, (std::vector<uint8_t>{1, 2, 1}));
  EXPECT_EQ(speeds[4].buckets, (std::vector<uint8_t>{3, 2}));
}

}  // namespace
