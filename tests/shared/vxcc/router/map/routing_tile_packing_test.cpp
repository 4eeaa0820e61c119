// The routing map's packing step on road tiles built in memory, and slopes over hand
// elevation tiles. The routing map is one per process: this executable's map has no levels.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "shared/vxcc/data/access/MapAccess.h"
#include "shared/vxcc/data/formats/CountryCodeTable.h"
#include "shared/vxcc/data/versions/MapVersionRegistry.h"
#include "shared/vxcc/router/map/CRoutingMap.h"
#include "shared/vxcc/router/map/RoutingSpeedTables.h"
#include "shared/vxcc/state/VXInitParameters.h"
#include "tests/shared/vxcc/base/ScratchFolder.h"
#include "tests/shared/vxcc/data/elevation/ElevationTileFixture.h"
#include "tests/shared/vxcc/router/map/HandRoadTiles.h"

namespace {

namespace fixture = elevation_fixture;
using hand_tiles::keyOf;
using hand_tiles::Segment;

// Only names the version folder that World creates under v1, with an empty meta directory inside
// it; nothing below checks a value derived from it.
constexpr uint32_t kVersion = 20140319;
// Every SetUp sizes the tile tables to this count. The reset test expects tileCount to stay at it,
// and tile id kLargestTileId + 1 is one of the refused cases.
constexpr uint32_t kLargestTileId = 100;
// Map units along one side of an elevation tile, so column c covers x from c * 32768 up to (c + 1)
// * 32768; xIn and kRowY rely on this.
constexpr int32_t kElevationTile = 32768;
// Elevation tiles of one row: 0 m, 32 m, 4 m, and a fourth that is missing.
constexpr int32_t kFlatColumn = 532;
constexpr int32_t kHighColumn = 533;
constexpr int32_t kLowColumn = 534;
// World writes no tile for this column, so heights there stay missing until the slope test writes
// one and reinitialises the elevation manager.
constexpr int32_t kMissingColumn = 535;
constexpr int32_t kElevationRow = 373;

// A map access over a scratch data folder holding one version and the elevation tiles.
struct World {
  // The tiles are written before MapAccess is built over the folder, and the routing map is
  // created last over that access, so the map sees the tiles from the start.
  World() {
    const std::string data = scratch / "data";
    std::filesystem::create_directories(data + "/v1/" + std::to_string(kVersion) + "/meta");
    fixture::writeTile(data + "/v1", kFlatColumn, kElevationRow, fixture::flat());
    fixture::writeTile(data + "/v1", kHighColumn, kElevationRow, fixture::level(8));
    fixture::writeTile(data + "/v1", kLowColumn, kElevationRow, fixture::level(1));
    VXInitParameters parameters;
    // Data path slot 0 is the only one set.
    parameters.dataPaths[0] = data;
    access = std::make_unique<MapAccess>(parameters, 102400, registry);
    map = CRoutingMap::createInstance(access.get(), 0, VxRouterInitParameters{});
  }

  // Declared first, so the folder exists before the constructor body runs. Members are destroyed
  // in reverse order, so it is removed only after map and access are gone.
  ScratchFolder scratch;
  // Declared before access, so it outlives the MapAccess built over it.
  MapVersionRegistry registry;
  std::unique_ptr<MapAccess> access;
  std::shared_ptr<CRoutingMap> map;
};

// A function-local static, built on the first SetUp and shared by every test in the process. All
// tests therefore see one routing map and one scratch folder.
World& world() {
  static World instance;
  return instance;
}

class RoutingTilePackingTest : public ::testing::Test {
 protected:
  // The tests rely on this leaving the graph tables empty and call it again between cases to start
  // over. It takes the same tileLock that pack takes.
  void SetUp() override {
    map = world().map.get();
    std::lock_guard<std::mutex> lock(CRoutingMap::tileLock());
    map->prepareTileTables(kLargestTileId);
    map->buildCountryTables();
  }

  // Holds tileLock for the packing, as SetUp does. The default options pack without geometry,
  // names or bicycle data.
  bool pack(const RoadTile& tile, uint32_t tileId, TileLoadOptions options = {}) {
    std::lock_guard<std::mutex> lock(CRoutingMap::tileLock());
    return map->packTile(tile, tileId, hand_tiles::attributes(), options);
  }
  // The record of a tile holding the one segment.
  RoutingSegment packOne(const Segment& segment, uint32_t tileId = 1) {
    EXPECT_TRUE(pack(hand_tiles::tile({segment}), tileId));
    // Returned by value, so the record stays readable after the SetUp that the looping tests call
    // next.
    return tables().tileSegments[tileId].at(0);
  }
  static RoutingGraphTables& tables() { return CRoutingMap::tables(); }
  // A linear scan over the node keys that returns the first match, or kNoNode when no node has the
  // key.
  uint32_t nodeOf(uint64_t key) const {
    for (uint32_t n = 0; n < tables().nodes.size(); ++n) {
      if (tables().nodes.key(n) == key)
        return n;
    }
    return NodeIndex::kNoNode;
  }

  CRoutingMap* map = nullptr;
};

TEST_F(RoutingTilePackingTest, SegmentIdsCarryTileAndIndexAndNodesListBothSides) {
  struct Case {
    uint32_t tile, index;
  };
  // Worked example: tile 7, index 4095 gives 7 * 4096 + 4095 = 32767, with sides 65534 and 65535.
  // The largest tile (2^18 - 1) with index 1 gives 1073737729, whose end side 2147475459 still
  // fits in 31 bits.
  for (const Case c : {Case{1, 0}, Case{7, 4095}, Case{(1u << 18) - 1, 1}}) {
    const uint32_t id = RoutingSegmentId::segmentId(c.tile, c.index);
    EXPECT_EQ(id, c.tile * 4096 + c.index);
    for (const uint32_t directed :
         {RoutingSegmentId::startSide(id), RoutingSegmentId::endSide(id)}) {
      EXPECT_EQ(RoutingSegmentId::tileOfDirected(directed), c.tile);
      EXPECT_EQ(RoutingSegmentId::indexOfDirected(directed), c.index);
    }
    EXPECT_EQ(RoutingSegmentId::startSide(id), 2 * id);
    EXPECT_EQ(RoutingSegmentId::endSide(id), 2 * id + 1);
  }

  // The two segments share (100, 0), which gives 3 nodes. That node lists segment 0's end side
  // before segment 1's start side, in segment order.
  ASSERT_TRUE(pack(hand_tiles::tile({{{{0, 0}, {100, 0}}}, {{{100, 0}, {100, 100}}}}), 5));
  const RoutingSegment& second = tables().tileSegments[5][1];
  const uint32_t id = RoutingSegmentId::segmentId(5, 1);
  const auto atStart = tables().nodes.directedIds(second.startNode());
  const auto atEnd = tables().nodes.directedIds(second.endNode());
  EXPECT_EQ(std::vector<uint32_t>(atStart.begin(), atStart.end()),
            (std::vector<uint32_t>{RoutingSegmentId::endSide(id - 1), 2 * id}));
  EXPECT_EQ(std::vector<uint32_t>(atEnd.begin(), atEnd.end()), std::vector<uint32_t>{2 * id + 1});
  EXPECT_EQ(tables().nodes.size(), 3u);
  EXPECT_EQ(tables().totalSegments, 2u);
  EXPECT_TRUE(tables().isLoaded(5));
}

TEST_F(RoutingTilePackingTest, SpeedWordsGiveCategoriesOnlyWhenTheirPairIsFlagged) {
  // Fields of 5 km/h at bits 0, 5, 16 and 21; bits 11-15 flag the first pair, 27-31 the second.
  const auto word = [](uint32_t f0, uint32_t f1, uint32_t f2, uint32_t f3, bool first,
                       bool second) {
    return f0 | f1 << 5 | f2 << 16 | f3 << 21 | (first ? 1u << 11 : 0) | (second ? 1u << 27 : 0);
  };
  struct Case {
    const char* name;
    uint32_t speedWord;
    uint32_t nibbles[4];
  };
  // Fields count 5 km/h steps. By these cases, fields 15 and 16 pack to categories 11 and 12,
  // fields 4 and 12 to 2 and 10, any field from 25 up to 15, and a flagged zero field to 0. A pair
  // whose flag bits are all clear packs to 0 whatever its fields hold.
  const Case cases[] = {
      {"75 and 80 km/h", word(15, 16, 0, 0, true, false), {11, 12, 0, 0}},
      {"20 and 60 km/h in the second pair", word(0, 0, 4, 12, false, true), {0, 0, 2, 10}},
      {"first pair unflagged", word(15, 16, 4, 12, false, true), {0, 0, 2, 10}},
      {"only bit 15 flags", word(2, 3, 0, 0, false, false) | 1u << 15, {1, 2, 0, 0}},
      {"125 km/h and more", word(25, 31, 1, 0, true, true), {15, 15, 1, 0}},
      {"no speed", word(0, 0, 0, 0, true, true), {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    Segment segment{{{0, 0}, {100, 0}}};
    segment.speedWord = c.speedWord;
    const RoutingSegment packed = packOne(segment);
    for (int nibble = 0; nibble < 4; ++nibble) {
      EXPECT_EQ(packed.speedCategory(nibble), c.nibbles[nibble]) << c.name << " nibble " << nibble;
    }
    // Fresh tables, so the next case's segment is again record 0 of tile 1.
    SetUp();
  }
  // These entries come from the speed tables alone, not from the packing above.
  const RoutingSpeedTables& speeds = RoutingSpeedTables::instance();
  EXPECT_DOUBLE_EQ(speeds.categoryCostFactor[0], 0.0);
  EXPECT_DOUBLE_EQ(speeds.categoryCostFactor[15], 1.0);
  EXPECT_DOUBLE_EQ(speeds.categoryCostFactor[1], 13.0);
  EXPECT_DOUBLE_EQ(speeds.categoryCostFactorFast[2], 0.8 * 6.5);
  EXPECT_DOUBLE_EQ(speeds.categorySecondsPerUnit[8], 2.88 / 50);
}

TEST_F(RoutingTilePackingTest, HeadingsAndLengthsFollowThePolyline) {
  struct Case {
    const char* name;
    std::vector<MercatorPosition> points;
    uint32_t roadType;
    uint8_t start, end;
    uint32_t length;
  };
  // Headings are bytes. The start heading points along the first leg (0 for +x, 63 for +y), and
  // the end heading points back along the last leg (127 from +x, -63 from +y). The length-2,
  // one-point and equal-point cases, roundabouts and both ferry types get 128 instead. Lengths are
  // at least 1 and capped at kMaxLength.
  const Case cases[] = {
      {"along +x", {{0, 0}, {100, 0}}, hand_tiles::kPlain, 0, 127, 100},
      {"along +y", {{0, 0}, {0, 100}}, hand_tiles::kPlain, 63, static_cast<uint8_t>(-63), 100},
      // The start sums sub-segments until 30 units are walked: (10, 0) + (0, 100).
      {"a short first leg",
       {{0, 0}, {10, 0}, {10, 100}},
       hand_tiles::kPlain,
       59,
       static_cast<uint8_t>(-63),
       110},
      {"length 2", {{0, 0}, {2, 0}}, hand_tiles::kPlain, 128, 128, 2},
      {"one point", {{5, 5}}, hand_tiles::kPlain, 128, 128, 1},
      {"two equal points", {{5, 5}, {5, 5}}, hand_tiles::kPlain, 128, 128, 1},
      {"roundabout", {{0, 0}, {100, 0}}, hand_tiles::kRoundabout, 128, 128, 100},
      {"ferry 5", {{0, 0}, {100, 0}}, hand_tiles::kFerry, 128, 128, 100},
      {"ferry 310", {{0, 0}, {100, 0}}, hand_tiles::kFerry310, 128, 128, 100},
      {"longer than 24 bits",
       {{0, 0}, {1 << 24, 0}, {1 << 24, 1 << 24}},
       hand_tiles::kPlain,
       0,
       static_cast<uint8_t>(-63),
       RoutingSegment::kMaxLength},
  };
  for (const Case& c : cases) {
    Segment segment{c.points, c.roadType};
    // A fixed country, so countryByte can be checked in every case. Packing alone never computes
    // slopes, hence kSlopeNotComputed.
    segment.country = CountryCodeTable::numberOf("MC");
    const RoutingSegment packed = packOne(segment);
    EXPECT_EQ(packed.startHeading(), c.start) << c.name;
    EXPECT_EQ(packed.endHeading(), c.end) << c.name;
    EXPECT_EQ(packed.length(), c.length) << c.name;
    EXPECT_EQ(packed.countryByte(), CountryCodeTable::numberOf("MC")) << c.name;
    EXPECT_EQ(packed.slopeClass(), RoutingSegment::kSlopeNotComputed) << c.name;
    SetUp();
  }
}

TEST_F(RoutingTilePackingTest, WordsTwoToFourCarryLevelCountryAndAttributeWord) {
  struct LevelCase {
    uint8_t tileLevel;
    uint32_t field;
  };
  // The record's level is derived from tileLevels at packing time: 0 stays 0, 1 and 2 both give 1,
  // 4 gives 3 and 5 gives 4.
  for (const LevelCase c :
       {LevelCase{0, 0}, LevelCase{1, 1}, LevelCase{2, 1}, LevelCase{4, 3}, LevelCase{5, 4}}) {
    // Set before packOne, since packing reads the tile's level at that point.
    tables().tileLevels[9] = c.tileLevel;
    EXPECT_EQ(packOne({{{0, 0}, {100, 0}}}, 9).level(), c.field) << int{c.tileLevel};
    SetUp();
  }

  struct CountryCase {
    int16_t number;
    bool leftHand;
    uint8_t lowByte;
  };
  const auto number = [](const char* code) {
    return static_cast<int16_t>(CountryCodeTable::numberOf(code));
  };
  // countryByte keeps the low eight bits of the number, so 300 gives 300 - 256 = 44 and -1 gives
  // 0xFF. Both 300 and -1 pack as right-hand traffic.
  const CountryCase countries[] = {
      {number("GB"), true, 76},
      {number("JP"), true, static_cast<uint8_t>(number("JP"))},
      {number("TG"), true, static_cast<uint8_t>(number("TG"))},
      {number("DE"), false, 56},
      {number("US"), false, static_cast<uint8_t>(number("US"))},
      {300, false, 44},
      {-1, false, 0xFF},
  };
  for (const CountryCase c : countries) {
    Segment segment{{{0, 0}, {100, 0}}};
    segment.country = c.number;
    // Copied unchanged into words[3], next to the roundabout road type.
    segment.attributeWord = 0xABCD;
    segment.roadType = hand_tiles::kRoundabout;
    const RoutingSegment packed = packOne(segment);
    EXPECT_EQ(packed.leftHandTraffic(), c.leftHand) << c.number;
    EXPECT_EQ(packed.countryByte(), c.lowByte) << c.number;
    EXPECT_EQ(packed.words[3], 0xABCDu) << c.number;
    EXPECT_EQ(packed.roadType(), hand_tiles::kRoundabout) << c.number;
    SetUp();
  }
}

// Country numbers start at 1, so the loop covers 1 through kCountryCount and slot 0 is not
// counted.
TEST_F(RoutingTilePackingTest, TheCountryTableKeepsTheSeventyThreeLeftHandCountries) {
  int leftHand = 0;
  for (int32_t n = 1; n <= CountryCodeTable::kCountryCount; ++n) {
    leftHand += tables().leftHandTraffic[n];
    EXPECT_EQ(tables().countryCodes[n], CountryCodeTable::codeOf(n));
  }
  EXPECT_EQ(leftHand, 73);
  EXPECT_EQ(tables().countryCodes[56], "DE");
  EXPECT_EQ(tables().countryCodes[8], "AN");
  EXPECT_EQ(tables().countryCodes[247], "ZW");
}

TEST_F(RoutingTilePackingTest, ANodeGrowsIntoMediumAndBigListsAndKeepsEveryId) {
  RoutingNodeTable table;
  const uint32_t node = table.append(42);
  // Set before any growth, so the checks below show that the mark survives each move of the id
  // list.
  table.setMark(node, RoutingNodeMark::kNodeCost);
  struct Step {
    uint32_t ids;
    uint8_t count;
    std::size_t medium, big;
  };
  // Up to 3 ids need no side list. The 4th id takes a medium list and the 12th a big one. After
  // that, count stays at 12 while directedIds still returns every id in insertion order, 70 at the
  // last step. mediumCount stays 1 once the big list exists.
  const Step steps[] = {{3, 3, 0, 0},   {4, 4, 1, 0},   {11, 11, 1, 0}, {12, 12, 1, 1},
                        {67, 12, 1, 1}, {68, 12, 1, 1}, {70, 12, 1, 1}};
  uint32_t added = 0;
  for (const Step& step : steps) {
    // Ids run 1000, 1001 and on, so front and back show that the order is kept.
    while (added < step.ids)
      table.addDirectedId(node, 1000 + added++);
    EXPECT_EQ(table.node(node).count, step.count) << step.ids;
    EXPECT_EQ(table.mediumCount(), step.medium) << step.ids;
    EXPECT_EQ(table.bigCount(), step.big) << step.ids;
    const auto ids = table.directedIds(node);
    ASSERT_EQ(ids.size(), step.ids);
    EXPECT_EQ(ids.back(), 1000 + step.ids - 1);
    EXPECT_EQ(ids.front(), 1000u);
    EXPECT_EQ(table.mark(node, RoutingNodeMark::kNodeCost), 1) << step.ids;
    EXPECT_EQ(table.mark(node, RoutingNodeMark::kRestriction), 0) << step.ids;
  }

  // Seventy segments of one tile meeting at one junction.
  std::vector<Segment> star;
  for (int32_t i = 0; i < 70; ++i)
    star.push_back({{{0, 0}, {100, 10 * i}}});
  ASSERT_TRUE(pack(hand_tiles::tile(star), 3));
  const auto atJunction = tables().nodes.directedIds(nodeOf(keyOf(0, 0)));
  ASSERT_EQ(atJunction.size(), 70u);
  // Index 67 lies past the 12 ids that the node's count records, so this checks that the big list
  // keeps segment order.
  EXPECT_EQ(atJunction[67], RoutingSegmentId::startSide(RoutingSegmentId::segmentId(3, 67)));
}

TEST_F(RoutingTilePackingTest, RestrictionRecordsMarkTheirViaNodes) {
  RoadTile tile =
      hand_tiles::tile({{{{0, 0}, {100, 0}}}, {{{100, 0}, {200, 0}}}, {{{200, 0}, {300, 0}}}});
  // This key touches no segment, yet packing still makes a node for its restriction record, with
  // no directed ids.
  const uint64_t isolated = keyOf(5000, 5000);
  tile.pointRecordsA = {hand_tiles::restriction(keyOf(100, 0), 0x0A),
                        hand_tiles::restriction(keyOf(200, 0), 0x0B),
                        hand_tiles::restriction(isolated, 0x0A)};
  tile.pointRecordsB = {hand_tiles::restriction(keyOf(300, 0), 0x10, 3)};
  TileLoadOptions options;
  options.withBicycleData = true;
  ASSERT_TRUE(pack(tile, 4, options));

  struct Case {
    uint64_t key;
    uint8_t marks[3];
  };
  // Each point record's node gets only its own mark. The A table's records give the restriction or
  // node-cost mark as listed, and the B table's record gives the bicycle-barrier mark.
  const Case cases[] = {{keyOf(0, 0), {0, 0, 0}},
                        {keyOf(100, 0), {1, 0, 0}},
                        {keyOf(200, 0), {0, 1, 0}},
                        {keyOf(300, 0), {0, 0, 1}},
                        {isolated, {1, 0, 0}}};
  for (const Case& c : cases) {
    const uint32_t node = nodeOf(c.key);
    ASSERT_NE(node, NodeIndex::kNoNode);
    EXPECT_EQ(tables().nodes.mark(node, RoutingNodeMark::kRestriction), c.marks[0]);
    EXPECT_EQ(tables().nodes.mark(node, RoutingNodeMark::kNodeCost), c.marks[1]);
    EXPECT_EQ(tables().nodes.mark(node, RoutingNodeMark::kBicycleBarrier), c.marks[2]);
  }
  EXPECT_TRUE(tables().nodes.directedIds(nodeOf(isolated)).empty());
  // Records are kept per tile: 3 A records and 1 B record for tile 4, while restrictionBytes
  // counts all 4.
  EXPECT_EQ(tables().restrictions[4].size(), 3u);
  EXPECT_EQ(tables().bicycleBarriers[4].size(), 1u);
  EXPECT_EQ(tables().restrictionBytes, 4 * sizeof(RoadPointRecord));

  // Without the bicycle data the second table is neither kept nor marked.
  SetUp();
  // The same tile after SetUp, this time without bicycle data.
  ASSERT_TRUE(pack(tile, 4));
  EXPECT_TRUE(tables().bicycleBarriers[4].empty());
  EXPECT_EQ(tables().nodes.mark(nodeOf(keyOf(300, 0)), RoutingNodeMark::kBicycleBarrier), 0);
}

TEST_F(RoutingTilePackingTest, AGeometryLoadOfALoadedTileAddsOnlyShapePoints) {
  Segment segment{{{10, 20}, {110, 20}, {110, 120}}};
  segment.startKey = keyOf(10, 20);
  // The first segment's 3 points and the second's 2 make the 5 shape points checked below.
  const RoadTile tile = hand_tiles::tile({segment, {{{110, 120}, {110, 220}}}}, {1000, 2000});
  // The tile's level 3 is copied into every shape point.
  tables().tileLevels[6] = 3;
  ASSERT_TRUE(pack(tile, 6));
  // -1: a load without geometry adds no shape points for the tile.
  EXPECT_EQ(map->firstShapePoint(6), -1);
  const std::size_t nodes = tables().nodes.size();

  TileLoadOptions options;
  options.withGeometry = true;
  options.withNames = true;
  ASSERT_TRUE(pack(tile, 6, options));
  EXPECT_EQ(tables().totalSegments, 2u);
  EXPECT_EQ(tables().tileSegments[6].size(), 2u);
  // The second load added no segments or nodes, only shape points and one name id per segment.
  EXPECT_EQ(tables().nodes.size(), nodes);
  // The start node still has one id, so the segment was not added twice.
  EXPECT_EQ(tables().nodes.directedIds(nodeOf(keyOf(10, 20))).size(), 1u);
  EXPECT_EQ(map->firstShapePoint(6), 0);
  EXPECT_EQ(map->firstNameId(6), 0);
  EXPECT_EQ(map->segmentNameIds().size(), 2u);
  const std::vector<ShapePoint>& shape = map->shapePoints();
  ASSERT_EQ(shape.size(), 5u);
  EXPECT_EQ(shape[0].x, 10);
  EXPECT_EQ(shape[0].y, 20);
  EXPECT_EQ(shape[0].heading, 180);  // towards the previous point: back along -x
  EXPECT_EQ(shape[1].heading, -90);
  EXPECT_EQ(shape[2].heading, -90);  // the last point repeats its sub-segment's
  EXPECT_EQ(shape[0].level, 3);
  // Points 0 to 2 belong to segment 0, and points 3 and 4 to segment 1.
  EXPECT_EQ(shape[3].segmentId, RoutingSegmentId::segmentId(6, 1));

  // Asked again, nothing more is produced.
  ASSERT_TRUE(pack(tile, 6, options));
  EXPECT_EQ(map->shapePoints().size(), 5u);
}

TEST_F(RoutingTilePackingTest, TilesThatDoNotFitAreRefusedWithoutATrace) {
  const RoadTile good = hand_tiles::tile({{{{0, 0}, {100, 0}}}});
  RoadTile tooMany = good;
  tooMany.segments.assign(RoutingSegmentId::kSegmentsPerTile + 1, good.segments[0]);
  RoadTile pastTable = good;
  pastTable.segments[0].attributeIndex = hand_tiles::kTypeCount;
  RoadTile pointsPastList = good;
  pointsPastList.segments[0].pointEnd = 3;
  RoadTile negativePoint = good;
  negativePoint.segments[0].firstPoint = -1;
  RoadTile reversedRange = good;
  reversedRange.segments[0].firstPoint = 2;
  reversedRange.segments[0].pointEnd = 1;
  struct Case {
    const char* name;
    const RoadTile& tile;
    uint32_t tileId;
  };
  // Valid tile ids run from 1 to kLargestTileId and stay below 2^18. A tile holds at most
  // kSegmentsPerTile segments. Each segment's point range must be non-negative, ordered and within
  // its list of 2 points.
  const Case cases[] = {
      {"tile id 0", good, 0},
      {"tile id 2^18", good, 1u << 18},
      {"tile id past the tile count", good, kLargestTileId + 1},
      {"4097 segments", tooMany, 2},
      {"attribute index past the table", pastTable, 2},
      {"points past the list", pointsPastList, 2},
      {"a negative first point", negativePoint, 2},
      {"a reversed point range", reversedRange, 2},
  };
  for (const Case& c : cases) {
    // Each refusal must leave the tables as SetUp left them: no nodes, no segments and the tile
    // not marked loaded.
    EXPECT_FALSE(pack(c.tile, c.tileId)) << c.name;
    EXPECT_EQ(tables().nodes.size(), 0u) << c.name;
    EXPECT_EQ(tables().totalSegments, 0u) << c.name;
    EXPECT_FALSE(tables().isLoaded(c.tileId)) << c.name;
  }
  RoadTile full = good;
  full.segments.assign(RoutingSegmentId::kSegmentsPerTile, good.segments[0]);
  // Exactly kSegmentsPerTile segments still fit.
  EXPECT_TRUE(pack(full, 2));
}

TEST_F(RoutingTilePackingTest, ResetsEmptyTheGraphAndKeepTheTileList) {
  ASSERT_TRUE(pack(hand_tiles::tile({{{{0, 0}, {100, 0}}}}), 2));
  EXPECT_FALSE(map->tryResetTiles());  // the levels are not loaded
  EXPECT_TRUE(tables().isLoaded(2));
  // Empties the graph and the loaded flags but keeps tileCount, so tiles can be packed again
  // without another prepareTileTables.
  EXPECT_TRUE(map->resetTiles());
  EXPECT_FALSE(tables().isLoaded(2));
  EXPECT_EQ(tables().nodes.size(), 0u);
  EXPECT_EQ(tables().totalSegments, 0u);
  EXPECT_EQ(tables().tileCount, kLargestTileId);
  // The node index forgot the old nodes too.
  ASSERT_TRUE(pack(hand_tiles::tile({{{{0, 0}, {100, 0}}}}), 2));
  EXPECT_EQ(tables().nodes.size(), 2u);
}

// Positions on the row of elevation tiles.
int32_t xIn(int32_t column, int32_t offset) {
  // The column's start plus an offset, which may be negative and then lands in the previous
  // column.
  return column * kElevationTile + offset;
}
// 1000 units into row 373, so kRowY and kRowY + 5 both lie in the elevation row.
constexpr int32_t kRowY = kElevationRow * kElevationTile + 1000;

// The map units of `metres` of ground on the row.
int32_t unitsOf(double metres) {
  // Inverse Mercator at kRowY. (2^24 - y) times about 2π / 2^25 is the Mercator ordinate, and
  // atan(sinh(.)) turns it into latitude. The cosine of that latitude scales the 4.004e7 m
  // circumference spread over 2^25 units.
  const double perUnit =
      std::cos(std::atan(std::sinh((16777216.0 - kRowY) * 1.8725352e-7))) * 4.004e7 / 33554432.0;
  // Rounded to the nearest unit.
  return static_cast<int32_t>(std::lround(metres / perUnit));
}

TEST_F(RoutingTilePackingTest, SlopeClassesComeFromTheHeightsAtBothEnds) {
  // Half-widths on either side of the boundary between the flat and high columns. A negative
  // offset from kHighColumn lies in the flat column, so the second segment climbs from 0 m and the
  // third comes back down to it.
  const int32_t steep = unitsOf(100.0) / 2;
  const int32_t gentle = unitsOf(400.0) / 2;
  const std::vector<Segment> segments = {
      // 0 m to 4 m: flat however short.
      {{{xIn(kFlatColumn, 100), kRowY}, {xIn(kLowColumn, 100), kRowY}}},
      // 0 m to 32 m over 100 m of ground: 32 percent, clamped to 15.
      {{{xIn(kHighColumn, -steep), kRowY}, {xIn(kHighColumn, steep), kRowY}}},
      // 32 m down to 0 m over 400 m: -8 percent.
      {{{xIn(kHighColumn, gentle), kRowY + 5}, {xIn(kHighColumn, -gentle), kRowY + 5}}},
  };
  ASSERT_TRUE(pack(hand_tiles::tile(segments), 7));
  ASSERT_TRUE(pack(
      hand_tiles::tile({{{{xIn(kFlatColumn, 50), kRowY}, {xIn(kMissingColumn, 50), kRowY}}}}), 8));

  map->computeTileSlopes(7, false);
  const std::vector<RoutingSegment>& done = tables().tileSegments[7];
  // Class 15 is flat, and each percent moves it by one: +32 clamps to +15, giving 30, and -8 gives
  // 7.
  EXPECT_EQ(done[0].slopeClass(), 15u);
  EXPECT_EQ(done[1].slopeClass(), 30u);
  EXPECT_EQ(done[2].slopeClass(), 7u);
  EXPECT_TRUE(tables().slopesComplete[7]);

  // Tile 8 reaches the missing column, so its heights are unknown. The tile is marked attempted
  // but not complete.
  map->computeTileSlopes(8, false);
  EXPECT_EQ(tables().tileSegments[8][0].slopeClass(), RoutingSegment::kSlopeNotComputed);
  EXPECT_FALSE(tables().slopesComplete[8]);
  EXPECT_TRUE(tables().slopesAttempted[8]);

  // Once attempted, a tile is not computed again until the slopes are reset.
  const std::string data = world().scratch / "data";
  // Writes the missing tile and reinitialises the elevation manager over the folder, so its
  // heights can be read.
  fixture::writeTile(data + "/v1", kMissingColumn, kElevationRow, fixture::flat());
  world().access->elevationManager().init(data + "/v1/", world().access.get());
  map->computeTileSlopes(8, false);
  EXPECT_EQ(tables().tileSegments[8][0].slopeClass(), RoutingSegment::kSlopeNotComputed);
  // resetSlopes clears the attempted marks, so tile 8 is computed now. It has 0 m at both ends,
  // giving flat 15.
  EXPECT_TRUE(map->resetSlopes());
  map->computeTileSlopes(8, false);
  EXPECT_EQ(tables().tileSegments[8][0].slopeClass(), 15u);
  EXPECT_TRUE(tables().slopesComplete[8]);

  // A record of length 0 is flat without asking for heights.
  tables().tileSegments[7][0].words[4] = 0;
  // Both flags are cleared, so tile 7 is computed again as if never tried.
  tables().slopesComplete[7] = false;
  tables().slopesAttempted[7] = false;
  map->computeTileSlopes(7, false);
  EXPECT_EQ(tables().tileSegments[7][0].slopeClass(), 15u);
}

}  // namespace
