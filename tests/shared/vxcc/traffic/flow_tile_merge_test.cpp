// Decoded flow records merged into the manager's flow tiles: every record checked, merged
// with what the tile held, and published as new objects that leave old handles untouched.

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "shared/vxcc/base/log/EngineLog.h"
#include "shared/vxcc/data/access/TileTrafficInfo.h"
#include "shared/vxcc/traffic/TrafficManager.h"
#include "shared/vxcc/traffic/TrafficTileAnswer.h"
#include "shared/vxcc/traffic/TrafficTileStatus.h"
#include "tests/shared/vxcc/base/ScratchFolder.h"
#include "tests/shared/vxcc/traffic/FlowAnswerBytes.h"
#include "tests/shared/vxcc/traffic/TrafficManagerProbe.h"

namespace {

TrafficSegmentRecord record(int32_t tileId, int32_t segmentIndex, uint8_t direction, uint8_t speed,
                            std::vector<uint8_t> buckets = {3}, std::vector<float> splits = {}) {
  TrafficSegmentRecord r;
  r.tileId = tileId;
  r.segmentIndex = segmentIndex;
  r.direction = direction;
  r.speed = speed;
  r.buckets = std::move(buckets);
  r.splits = std::move(splits);
  return r;
}

class FlowTileMergeTest : public ::testing::Test {
 protected:
  void SetUp() override { TrafficManagerProbe(manager).enable(true, false); }

  std::vector<uint32_t> merge(const std::vector<TrafficSegmentRecord>& records) {
    std::vector<uint32_t> changed;
    manager.mergeFlowRecords(records, changed);
    return changed;
  }

  SegmentSpeeds flowOf(uint32_t tileId) {
    SegmentSpeeds speeds;
    if (const auto tile = manager.getFlowTileForRouting(tileId)) {
      tile->exportSegmentSpeeds(speeds);
    }
    return speeds;
  }

  TrafficManager manager;
};

TEST_F(FlowTileMergeTest, TheBytesOfAnAnswerBecomeTheTilesFlow) {
  ScratchFolder logs;
  EngineLog& log = EngineLog::instance();
  log.setOutputBits(EngineLog::kAppendToFile);
  log.setModuleEnabled(static_cast<int32_t>(EngineLogModule::TrafficManager), true);
  ASSERT_TRUE(log.setLogFolder(logs.path(), 0));

  // Tile 5: key 2 at 42 km/h, key 5 closed (bucket byte 1), key 6 cut at position byte 128,
  // key 8 at speed code 37 (150 km/h, refused), key 10 at speed code 64 (wraps to 2 km/h).
  const std::vector<uint8_t> list = {0x05, 0x00, 0x00, 0x00,              //
                                     0x01, 0x05, 0x02, 0x0A, 0x04,        //
                                     0x00, 0x03, 0x06, 0x01,              //
                                     0x02, 0x01, 0x0A, 0x04, 0x03, 0x80,  //
                                     0x00, 0x02, 0x25, 0x04,              //
                                     0x00, 0x02, 0x40, 0x04};
  std::vector<TrafficSegmentRecord> records;
  int32_t timestamp = 0;
  int32_t header = 0;
  ASSERT_EQ(parseFlowTileResponse(flow_answer_bytes::answer(11, list), records, timestamp, header),
            kTrafficTileDone);
  EXPECT_EQ(merge(records), std::vector<uint32_t>{5});

  SegmentSpeeds flow = flowOf(5);
  ASSERT_EQ(flow.size(), 4u);
  EXPECT_EQ(flow[2].speed, 42);
  EXPECT_EQ(flow[2].buckets, std::vector<uint8_t>{3});
  EXPECT_EQ(flow[5].speed, 1);
  EXPECT_EQ(flow[5].buckets, std::vector<uint8_t>{0});
  EXPECT_EQ(flow[6].splits, std::vector<float>{static_cast<float>(127 / 255.0)});
  EXPECT_EQ(flow[6].buckets, (std::vector<uint8_t>{3, 2}));
  EXPECT_FALSE(flow.contains(8));
  EXPECT_EQ(flow[10].speed, 2);
  const auto tile = manager.getFlowTileForRouting(5);
  ASSERT_NE(tile, nullptr);
  EXPECT_EQ(tile->tileId(), 5);
  EXPECT_EQ(tile->splitPoints()[0].position, 127);

  EXPECT_NE(readWholeFile(logs / "TrafficManager.appLog").find("BAD SPEED for seg 5 4 0"),
            std::string::npos);
}

TEST_F(FlowTileMergeTest, RefusedRecordsAreSkippedAndTheRestUsed) {
  struct Case {
    const char* name;
    TrafficSegmentRecord refused;
    // Refused for its speed only: its tile is still rewritten.
    bool namesTile;
  };
  // The cases that name their tile come last: tile 9 exists from the first of them on.
  const Case cases[] = {
      {"tile 0", record(0, 1, 0, 50), false},
      {"tile 10^6", record(1000000, 1, 0, 50), false},
      {"segment 100000", record(9, 100000, 0, 50), false},
      {"segment 32768, past the 16-bit key", record(9, 32768, 0, 50), false},
      {"segment -1", record(9, -1, 0, 50), false},
      {"direction 2", record(9, 1, 2, 50), false},
      {"speed 150", record(9, 1, 0, 150), true},
      {"speed 0", record(9, 1, 0, 0), true},
  };
  for (const Case& c : cases) {
    const std::vector<uint32_t> changed = merge({c.refused, record(999999, 32767, 1, 149)});
    EXPECT_EQ(flowOf(999999)[32767 << 1 | 1].speed, 149) << c.name;
    const auto tile = manager.getFlowTileForRouting(9);
    if (c.namesTile) {
      EXPECT_EQ(changed, (std::vector<uint32_t>{9, 999999})) << c.name;
      ASSERT_NE(tile, nullptr) << c.name;
      EXPECT_EQ(tile->entryCount(), 0) << c.name;
    } else {
      EXPECT_EQ(changed, std::vector<uint32_t>{999999}) << c.name;
      EXPECT_EQ(tile, nullptr) << c.name;
    }
  }
  // Closed pieces make the speed 1, whatever speed the record carries.
  merge({record(9, 1, 0, 0, {4, 0}, {0.5f})});
  EXPECT_EQ(flowOf(9)[2].speed, 1);

  // The most split points a record can carry, 127, are kept whole.
  std::vector<float> splits;
  for (int split = 1; split <= 127; ++split) {
    splits.push_back(static_cast<float>(split) / 128.0f);
  }
  merge({record(9, 3, 1, 30, std::vector<uint8_t>(128, 2), splits)});
  EXPECT_EQ(flowOf(9)[7].splits.size(), 127u);
  EXPECT_EQ(flowOf(9)[7].buckets.size(), 128u);
}

TEST_F(FlowTileMergeTest, ANewAnswerMergesWithTheHeldTileIntoANewObject) {
  std::vector<TrafficSegmentRecord> fifty;
  for (int32_t index = 0; index < 25; ++index) {
    fifty.push_back(record(12, index, 0, 30));
    fifty.push_back(record(12, index, 1, 30));
  }
  merge(fifty);
  const std::shared_ptr<const TileTrafficInfo> before = manager.getFlowTileForRouting(12);
  ASSERT_NE(before, nullptr);
  ASSERT_EQ(before->entryCount(), 50);

  // One segment again, twice in the answer: the later record wins.
  EXPECT_EQ(merge({record(12, 7, 1, 90), record(12, 7, 1, 94, {2, 1}, {0.25f})}),
            std::vector<uint32_t>{12});

  const std::shared_ptr<const TileTrafficInfo> after = manager.getFlowTileForRouting(12);
  ASSERT_NE(after, nullptr);
  EXPECT_NE(after, before);
  EXPECT_EQ(after->entryCount(), 50);
  SegmentSpeeds flow = flowOf(12);
  EXPECT_EQ(flow[7 << 1 | 1].speed, 94);
  EXPECT_EQ(flow[7 << 1 | 1].buckets, (std::vector<uint8_t>{2, 1}));
  EXPECT_EQ(flow[7 << 1].speed, 30);
  // The handle taken before still reads the old tile.
  SegmentSpeeds old;
  before->exportSegmentSpeeds(old);
  EXPECT_EQ(old[7 << 1 | 1].speed, 30);

  // Every record of the tile refused for its speed: the tile is still rewritten, equal to
  // what it held; a tile that held nothing becomes empty.
  EXPECT_EQ(merge({record(12, 3, 0, 200), record(13, 3, 0, 200)}), (std::vector<uint32_t>{12, 13}));
  EXPECT_EQ(flowOf(12).size(), 50u);
  EXPECT_EQ(flowOf(12)[7 << 1 | 1].speed, 94);
  const auto empty = manager.getFlowTileForRouting(13);
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty->entryCount(), 0);
}

}  // namespace
