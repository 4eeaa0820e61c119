// The road geometry queries of map access over a copy of the compiled Monaco data.

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <vector>

#include "shared/vxcc/data/access/MapAccess.h"
#include "shared/vxcc/data/access/RoadGeometry.h"
#include "shared/vxcc/data/versions/MapVersionRegistry.h"
#include "tests/shared/vxcc/data/MonacoMapCopy.h"

namespace {

constexpr uint8_t kAllComponents = 255;

class RoadGeometryMonacoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(monaco.available()) << "compiled Monaco data missing";
    access = std::make_unique<MapAccess>(monaco.parameters, 0, registry);
    ASSERT_EQ(access->currentVersion(), MonacoMapCopy::kVersion);
  }

  MonacoMapCopy monaco;
  MapVersionRegistry registry;
  std::unique_ptr<MapAccess> access;
  // On Boulevard Albert 1er, by the harbour.
  const MercatorPosition onStreet = MonacoMapCopy::at(7.42202, 43.73305);
};

TEST_F(RoadGeometryMonacoTest, NearestRoadIsTheNamedStreetUnderThePoint) {
  RoadTileMap cache(64 * 1024 * 1024);
  int32_t classValue = -1;
  uint32_t textId = 0;
  uint32_t elementWord = 0;
  const int32_t tileId =
      access->findNearestRoad(0, onStreet, classValue, textId, elementWord, cache, kAllComponents);
  ASSERT_NE(tileId, 0);
  EXPECT_EQ(classValue & 0x1FF, 137);  // MC
  char name[256] = {};
  bool started = true;
  ASSERT_TRUE(access->readTextBucket(0, textId, kAllComponents, name, sizeof name, started));
  EXPECT_STREQ(name, "Boulevard Albert 1er");
  EXPECT_FALSE(started);
  EXPECT_NE(cache.find(static_cast<uint32_t>(tileId), false), nullptr);

  // Far from the extract no tile box meets even the widest square; nothing is written.
  classValue = -1;
  EXPECT_EQ(access->findNearestRoad(0, MonacoMapCopy::at(7.0, 43.0), classValue, textId,
                                    elementWord, cache, kAllComponents),
            0);
  EXPECT_EQ(classValue, -1);
}

TEST_F(RoadGeometryMonacoTest, SegmentsAroundAPointAreNearestFirstAndLocatable) {
  SegmentsByDistance found;
  std::set<uint32_t> missing;
  ASSERT_TRUE(access->getRoadTilesAround(0, onStreet.x, onStreet.y, found, 5, 100.0f, 0, &missing,
                                         kAllComponents, nullptr));
  EXPECT_TRUE(missing.empty());
  const float radius = metresToMapUnits(onStreet.y, 100.0f);
  ASSERT_FALSE(found.empty());
  EXPECT_LT(found.rbegin()->first, radius);
  EXPECT_LT(found.begin()->first, 3.0f);

  // The nearest segment, located without naming its sub-segment, gives the same piece and
  // a foot as far from the point as the search said.
  const NearSegment nearest = found.begin()->second;
  RoadPosition position;
  position.tileId = nearest.tileReference;
  position.segmentIndex = nearest.segmentIndex;
  position.subSegmentIndex = -1;
  ASSERT_TRUE(access->locateOnRoad(0, onStreet, position, &missing, kAllComponents));
  EXPECT_EQ(position.subSegmentIndex, nearest.subSegment);
  EXPECT_NEAR(std::hypot(position.projected.x - onStreet.x, position.projected.y - onStreet.y),
              found.begin()->first, 1.5);
  EXPECT_GE(position.fraction, 0.0f);
  EXPECT_LE(position.fraction, 1.0f);

  RoadPosition unknown;
  unknown.tileId = nearest.tileReference;
  unknown.segmentIndex = 1 << 20;
  EXPECT_FALSE(access->locateOnRoad(0, onStreet, unknown, &missing, kAllComponents));
  // A tile id the slot does not have is reported missing (offline: nothing is queued).
  unknown.tileId = 1 << 29;
  unknown.segmentIndex = 0;
  EXPECT_FALSE(access->locateOnRoad(0, onStreet, unknown, &missing, kAllComponents));
  EXPECT_EQ(missing, (std::set<uint32_t>{1u << 29}));
}

TEST_F(RoadGeometryMonacoTest, MatchingCandidatesComeFromEveryTileOfTheBox) {
  const int32_t half = 200;
  const TileBox box{onStreet.x - half, onStreet.y - half, onStreet.x + half, onStreet.y + half};
  std::vector<SegmentForMatching> matching;
  std::vector<RoadPointRecord> pointRecords;
  ASSERT_TRUE(access->getRoadTilesAroundPosition(0, box, onStreet.x, onStreet.y, 30.0f, matching,
                                                 pointRecords, 5, kAllComponents));
  ASSERT_FALSE(matching.empty());
  for (const SegmentForMatching& candidate : matching) {
    EXPECT_LE(candidate.distance, 30.0);
  }
  // The map keeps only the last tile: its capacity is 0.
  EXPECT_EQ(access->roadTileMap().size(), 1u);

  access->clearRoadTileMap();
  access->loadRoadTilesInBox(0, box, 5, kAllComponents);
  EXPECT_EQ(access->roadTileMap().size(), 1u);
}

}  // namespace
