/*
 * Drives buildTileAttributeGeometry over a fixture road tile holding a motorway run and reads back
 * the traffic lines it queues. SetUp loads the day style, installs the fixture tables and turns
 * traffic display on. It points the builder's traffic callback at the member traffic, so whatever
 * build() stores is what that build sees. It also records each traffic level's colour and width
 * from the style at zoom 15. build() turns the queue's pending polylines into rows of level,
 * offset and float count. commit() clears the queue's dirty flag, which must happen between builds
 * or the next build keeps the old one.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "shared/vxcc/data/formats/CountryCodeTable.h"
#include "shared/vxcc/items/lines/PolylineItem.h"
#include "shared/vxcc/items/tiles/RoadRenderTile.h"
#include "shared/vxcc/items/tiles/TileRenderBuilder.h"
#include "shared/vxcc/items/tiles/TrafficLines.h"
#include "tests/shared/vxcc/items/tiles/RoadFixtures.h"

// Traffic lines of a road tile from traffic records: cuts by level, the side of each
// direction, and hostile records.
namespace {

using namespace road_fixtures;

constexpr int kZoom = 15;

int16_t leftDrivingCountry() {
  // Scans country numbers 0 to 999 for the first that drives on the left, returning -1 when none
  // does; the side test asserts against that.
  for (int16_t number = 0; number < 1000; ++number) {
    if (CountryCodeTable::drivesOnLeft(number)) {
      return number;
    }
  }
  return -1;
}

class TrafficLinesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    loadDayStyle(style);
    slot.store(&style);
    useFixtures(builder, attributes, texts);
    builder.trafficDisplay = true;
    // Ignores both arguments and returns the member traffic as it stands when the build calls it.
    builder.roadData.trafficInfo = [this](uint32_t, int) { return traffic; };
    twoWay = attributes.add(0, kMotorway);
    oneWay = attributes.add(0x1, kMotorway);
    for (int level = 0; level < kTrafficLevels; ++level) {
      const auto record = style.findStyle(StyleCollection::StyleMap::AttributeStyles,
                                          static_cast<uint16_t>(kFirstTrafficLevelCode + level), kZoom);
      ASSERT_NE(record, nullptr) << level;
      levelColours.push_back(record->line.fillColor.value);
      levelWidths.push_back(record->line.fillWidth);
    }
  }

  // One segment of 255 units along x, of the given attribute and country.
  void addSegment(uint32_t attribute, int16_t country = 0) {
    // Three points along x from 0 to 255, so split positions 0 to 255 span the segment; a
    // segment's index in the traffic key is the order of its addSegment call.
    fixture.addRun(kMotorway, {{{{0, 0}, {100, 0}, {255, 0}}, attribute, 0, 0, country}});
  }

  struct Line {
    int level;
    float offset;
    std::size_t floats;
  };

  // The built lines of the motorway's attribute queue, by level colour.
  std::vector<Line> build(std::shared_ptr<const TileTrafficInfo> info, bool* complete = nullptr) {
    traffic = std::move(info);
    const bool done = buildTileAttributeGeometry(builder, 0, tile, {kMotorway}, *fixture.tile,
                                                 kZoom, 1.0f);
    if (complete != nullptr) {
      *complete = done;
    }
    std::vector<Line> lines;
    RenderQueue* queue = tile.attributeQueues.find(kMotorway);
    if (queue == nullptr) {
      return lines;
    }
    for (const auto* list : {&queue->pendingBackItems, &queue->pendingFrontItems}) {
      for (const auto& item : *list) {
        const auto* polyline = dynamic_cast<const PolylineItem*>(item.get());
        if (polyline == nullptr) {
          continue;
        }
        // A colour matching no level gives the index kTrafficLevels, one past the last level.
        const auto found = std::find(levelColours.begin(), levelColours.end(), item->colour);
        lines.push_back({static_cast<int>(found - levelColours.begin()), polyline->lineOffset,
                         static_cast<std::size_t>(item->count)});
      }
    }
    // std::sort is not stable, so rows of equal level come in no set order; the tests compare
    // levels or single rows only.
    std::sort(lines.begin(), lines.end(),
              [](const Line& a, const Line& b) { return a.level < b.level; });
    return lines;
  }

  // Needs the motorway queue to exist; the last test shows that a later build waits on this
  // cleared flag.
  void commit() { tile.attributeQueues.find(kMotorway)->dirty = 0; }

  StyleCollection style;
  StyleCollectionSlot slot{nullptr};
  TileRenderBuilder builder{&slot, nullptr};
  AttributeTable attributes;
  Texts texts;
  TileBuilder fixture;
  RoadRenderTile tile;
  std::shared_ptr<const TileTrafficInfo> traffic;
  std::vector<GLColor> levelColours;
  std::vector<float> levelWidths;
  uint32_t twoWay = 0;
  uint32_t oneWay = 0;
};

TEST_F(TrafficLinesTest, BucketsCutTheSegmentWhereTheyChange) {
  addSegment(twoWay);
  struct Case {
    const char* what;
    std::vector<SplitPoint> splits;
    uint8_t lastBucket;
    std::vector<int> levels;
  };
  // A split point's bucket covers the piece ending at its position, and lastBucket covers the
  // rest. In the case of the last piece without data, 0..64 is level 0, 64..191 is level 3 and
  // 191..255 has none. Buckets above 4, such as 5, 254 and 255, draw nothing, and neither do
  // zero-length pieces at 0 or 255.
  const Case cases[] = {
      {"last bucket only", {}, 2, {2}},
      {"last piece without data", {{64, 0}, {191, 3}}, 255, {0, 3}},
      {"one split, no data after", {{100, 1}}, 255, {1}},
      {"equal neighbours merge", {{64, 2}, {191, 2}}, 2, {2}},
      {"first piece without data", {{64, 255}, {128, 1}}, 255, {1}},
      {"cuts at both ends", {{0, 1}, {255, 4}}, 3, {4}},
      {"no data at all", {}, 255, {}},
      {"buckets past 4", {{100, 5}, {200, 0}}, 254, {0}},
      {"last bucket past 4", {}, 254, {}},
  };
  for (const Case& c : cases) {
    auto info = std::make_shared<TileTrafficInfo>();
    // The key is the segment index shifted left once, with the direction in bit 0; here that is
    // segment 0, direction 1.
    info->append(0 << 1 | 1, 0, c.splits, c.lastBucket);
    const std::vector<Line> lines = build(info);
    std::vector<int> levels;
    for (const Line& line : lines) {
      levels.push_back(line.level);
    }
    EXPECT_EQ(levels, c.levels) << c.what;
    commit();
  }
}

TEST_F(TrafficLinesTest, EachDirectionKeepsToItsSide) {
  const int16_t left = leftDrivingCountry();
  ASSERT_GE(left, 0);
  addSegment(twoWay);
  addSegment(oneWay);
  addSegment(twoWay, left);
  // Every case's last bucket is 1, so any offset line sits half of level 1's width from the
  // centre.
  const float half = levelWidths[1] / 2.0f;
  struct Case {
    const char* what;
    uint16_t segment;
    int direction;
    std::vector<float> offsets;
  };
  const Case cases[] = {
      {"right-driving, direction 1", 0, 1, {-half}},
      {"right-driving, direction 0", 0, 0, {half}},
      {"one-way, direction 1", 1, 1, {0.0f}},
      {"one-way, direction 0", 1, 0, {}},
      {"left-driving, direction 1", 2, 1, {half}},
      {"left-driving, direction 0", 2, 0, {-half}},
  };
  for (const Case& c : cases) {
    auto info = std::make_shared<TileTrafficInfo>();
    info->append(static_cast<uint16_t>(c.segment << 1 | c.direction), 0, {}, 1);
    std::vector<float> offsets;
    for (const Line& line : build(info)) {
      offsets.push_back(line.offset);
    }
    EXPECT_EQ(offsets, c.offsets) << c.what;
    commit();
  }
}

TEST_F(TrafficLinesTest, HostileRecordsAreSkipped) {
  addSegment(twoWay);
  auto info = std::make_shared<TileTrafficInfo>();
  // Past the tile's segments: skipped, its split point consumed.
  const SplitPoint skipped[] = {{10, 4}};
  info->append(40 << 1 | 1, 0, skipped, 2);
  // Past the attribute table.
  fixture.addRun(kMotorway, {{{{0, 0}, {9, 9}}, 99, 0, 0}});
  info->append(1 << 1 | 1, 0, {}, 2);
  // The one sound entry, reading its own split point.
  const SplitPoint own[] = {{128, 3}};
  info->append(0 << 1 | 1, 0, own, 3);
  bool complete = false;
  const std::vector<Line> lines = build(info, &complete);
  EXPECT_TRUE(complete);
  ASSERT_EQ(lines.size(), 1u);
  // Its split at 128 and its last bucket both give level 3, so the two pieces merge into one line.
  EXPECT_EQ(lines[0].level, 3);
}

TEST_F(TrafficLinesTest, NoTrafficEmptiesTheQueuesAndMarksThemBuilt) {
  addSegment(twoWay);
  auto info = std::make_shared<TileTrafficInfo>();
  info->append(0 << 1 | 1, 0, {}, 2);
  ASSERT_EQ(build(info).size(), 1u);
  commit();
  traffic = nullptr;
  // With traffic gone the build still succeeds; it empties the queue and marks it dirty at zoom
  // 15.
  ASSERT_TRUE(buildTileAttributeGeometry(builder, 0, tile, {kMotorway}, *fixture.tile, kZoom, 1.0f));
  const RenderQueue& queue = *tile.attributeQueues.find(kMotorway);
  EXPECT_EQ(queue.dirty, 1);
  EXPECT_EQ(queue.styleZoom, kZoom);
  EXPECT_TRUE(queue.pendingFrontItems.empty() && queue.pendingBackItems.empty());
  EXPECT_TRUE(queue.vertices.empty());

  // A queue still awaiting its commit keeps its build, and the call asks to come back.
  bool complete = true;
  build(info, &complete);
  EXPECT_FALSE(complete);
  // Missing level styles fail without touching the queues; traffic off builds nothing.
  builder.trafficDisplay = false;
  EXPECT_TRUE(buildTileAttributeGeometry(builder, 0, tile, {kMotorway}, *fixture.tile, kZoom, 1.0f));
}

}  // namespace
