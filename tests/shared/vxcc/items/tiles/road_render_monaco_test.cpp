/*
 * Loads every .rng road tile in the Monaco cache through MonacoTileFixture, with one-way arrows
 * and street signs turned on in the builder. Each test builds render tiles at chosen zooms and
 * compares them with what the decoded tile and the attribute table say. The checks cover line
 * queue codes against the style's codes present in the tile, arrow counts against one-way
 * elements, label names against the text buckets, and upper-queue parts against raised elements.
 * Other tests cover when a built tile asks for a rebuild, and that with traffic display on only
 * version slot 0 builds its attribute queues.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "shared/vxcc/data/access/MapAccess.h"
#include "shared/vxcc/data/formats/RoadTile.h"
#include "shared/vxcc/data/versions/MapVersionRegistry.h"
#include "shared/vxcc/items/tiles/RoadRenderTile.h"
#include "shared/vxcc/items/tiles/TileRenderBuilder.h"
#include "shared/vxcc/items/tiles/TrafficLines.h"
#include "shared/vxcc/style/StyleCollection.h"
#include "shared/vxcc/view/VXViewState.h"
#include "tests/shared/vxcc/render/MonacoTileFixture.h"

// The road render tiles of the compiled Monaco data with the day style: which queues each
// tile gets, its labels and arrows, how long it stays current, and other version slots.
namespace {

// Component mask for getRoadTile and readTextBucket, with every bit set.
constexpr uint8_t kAllComponents = 255;
// Bits tested against attributes.flags of an element's first segment.
constexpr uint16_t kOneWay = 0x1;
constexpr uint16_t kUpperRoad = 0x10;

class RoadRenderMonacoTest : public MonacoTileFixture {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(MonacoTileFixture::SetUp());
    builder->oneWays = true;
    builder->streetSigns = true;
    // Only .rng files are loaded; each stem is parsed as the tile id.
    for (const auto& entry : std::filesystem::directory_iterator(monaco.cacheFolder())) {
      if (entry.path().extension() == ".rng") {
        const auto id = static_cast<uint32_t>(std::strtoul(entry.path().stem().c_str(), nullptr, 10));
        auto tile = access->getRoadTile(0, id, kAllComponents, RoadTileDecodeOptions::kElementBoxes);
        ASSERT_NE(tile, nullptr) << id;
        tiles.push_back(std::move(tile));
      }
    }
    ASSERT_FALSE(tiles.empty());
  }

  // The names of a code's elements, read straight from the buckets.
  std::set<std::string> namesOf(const RoadTile& tile, uint16_t code) {
    // Every segment whose attribute is in the table and has the given type contributes the text of
    // its valueA bucket. The set drops duplicates, and a failed read adds nothing.
    std::set<std::string> names;
    const RoadAttributeTable attributes = access->getAttributes(0);
    for (const RoadSegment& segment : tile.segments) {
      if (!attributes.contains(segment.attributeIndex) ||
          static_cast<uint16_t>(attributes.type(segment.attributeIndex)) != code) {
        continue;
      }
      // The buffer starts zeroed, and the read is limited to its 1024 bytes.
      char text[1024] = {};
      bool started = false;
      if (access->readTextBucket(0, segment.valueA, kAllComponents, text, sizeof text, started)) {
        names.insert(text);
      }
    }
    return names;
  }

  std::vector<std::shared_ptr<RoadTile>> tiles;
};

TEST_F(RoadRenderMonacoTest, EveryTileBuildsItsZoomsCodesWithLabelsAndArrows) {
  const auto content = style.snapshot();
  const RoadAttributeTable attributes = access->getAttributes(0);
  std::size_t namedTexts = 0;
  std::size_t badges = 0;
  for (const auto& roadTile : tiles) {
    RoadRenderTile tile;
    ASSERT_TRUE(tile.build(0, roadTile, *builder, viewAt(15.0f))) << roadTile->tileId;
    EXPECT_EQ(tile.styleZoom, 15);
    std::set<uint16_t> expected;
    // Expected codes are those the style lists at zoom 15 that lie in 0..511 and whose bit is set
    // in the tile's attributeTypes.
    for (const int32_t code : content->roadCodes[15]) {
      if (code >= 0 && code < 512 && roadTile->attributeTypes.test(static_cast<std::size_t>(code))) {
        expected.insert(static_cast<uint16_t>(code));
      }
    }
    std::set<uint16_t> queued;
    for (const auto& [code, queue] : tile.lineQueues.queues()) {
      queued.insert(code);
      // Queues that were not built are skipped for the zoom bits and style zoom checks.
      if (queue->built == 0) {
        continue;
      }
      uint32_t bits = 0;
      // Bit z is set for each zoom 0..18 whose list contains the code; for example, a code listed
      // only at 14 and 15 gives 0xC000.
      for (int zoom = 0; zoom < 19; ++zoom) {
        const auto& list = content->roadCodes[static_cast<std::size_t>(zoom)];
        if (std::find(list.begin(), list.end(), code) != list.end()) {
          bits |= 1u << zoom;
        }
      }
      EXPECT_EQ(queue->zoomBits, bits) << code;
      EXPECT_EQ(queue->styleZoom, 15);
    }
    EXPECT_EQ(queued, expected) << roadTile->tileId;

    // One arrow record per one-way element of the built codes.
    std::size_t oneWays = 0;
    // One-way elements are counted only over runs whose code has a built line queue, each by the
    // flags of its first segment's attribute.
    for (const AttributeRun& run : roadTile->attributeRuns) {
      const RenderQueue* queue = tile.lineQueues.find(run.type);
      if (queue == nullptr || queue->built == 0) {
        continue;
      }
      for (uint32_t e = run.firstElement; e < run.firstElement + run.elementCount; ++e) {
        const RoadSegment& segment = roadTile->segments[roadTile->elements[e].firstSegment];
        if (attributes.contains(segment.attributeIndex) &&
            (attributes.flags(segment.attributeIndex) & kOneWay)) {
          ++oneWays;
        }
      }
    }
    std::size_t arrows = 0;
    for (const auto& [code, list] : tile.arrowRecordLists) {
      arrows += list.size();
    }
    EXPECT_EQ(arrows, oneWays) << roadTile->tileId;

    // Only enabled labels are checked. Each name must be one of the code's bucket texts, with at
    // least two path points and one distance per point.
    for (const auto& [code, list] : tile.curvedTextLists) {
      const std::set<std::string> names = namesOf(*roadTile, code);
      for (const auto& text : list) {
        if (text->enabled) {
          ++namedTexts;
          EXPECT_EQ(names.count(text->name), 1u) << text->name;
          EXPECT_GE(text->pathPoints.size(), 2u);
          EXPECT_EQ(text->pathDistances.size(), text->pathPoints.size());
        }
      }
    }
    for (const auto& [code, list] : tile.badgeTextLists) {
      for (const auto& badge : list) {
        ++badges;
        // No badge text may contain ';'.
        EXPECT_EQ(std::string(badge->text.data()).find(';'), std::string::npos);
        EXPECT_TRUE(badge->enabled);
      }
    }
  }
  // Across the whole data set, at least one enabled label must have been found.
  EXPECT_GT(namedTexts, 0u);
  RecordProperty("named_texts", static_cast<int>(namedTexts));
  RecordProperty("badges", static_cast<int>(badges));
}

TEST_F(RoadRenderMonacoTest, RaisedRoadsFillTheirQueueOnceFrom13) {
  const RoadAttributeTable attributes = access->getAttributes(0);
  std::size_t raised = 0;
  for (const auto& roadTile : tiles) {
    RoadRenderTile at12;
    RoadRenderTile at13;
    ASSERT_TRUE(at12.build(0, roadTile, *builder, viewAt(12.0f)));
    ASSERT_TRUE(at13.build(0, roadTile, *builder, viewAt(13.0f)));
    // At zoom 12, no upper queue may hold a part.
    for (const auto& [code, queue] : at12.upperQueues.queues()) {
      EXPECT_TRUE(queue->segments.empty()) << code;
    }
    std::size_t flagged = 0;
    for (const AttributeRun& run : roadTile->attributeRuns) {
      const RenderQueue* line = at13.lineQueues.find(run.type);
      if (line == nullptr || line->built == 0) {
        continue;
      }
      for (uint32_t e = run.firstElement; e < run.firstElement + run.elementCount; ++e) {
        const RoadSegment& segment = roadTile->segments[roadTile->elements[e].firstSegment];
        if (attributes.contains(segment.attributeIndex) &&
            (attributes.flags(segment.attributeIndex) & kUpperRoad)) {
          ++flagged;
        }
      }
    }
    std::size_t upperSegments = 0;
    for (const auto& [code, queue] : at13.upperQueues.queues()) {
      upperSegments += queue->segments.size();
    }
    // One part per raised element, though each run is walked twice.
    EXPECT_EQ(upperSegments, flagged) << roadTile->tileId;
    raised += flagged;
  }
  RecordProperty("raised_elements", static_cast<int>(raised));
}

// A build at zoom 12 stays current up to 14.9, and at 15 the tile asks for a rebuild.
TEST_F(RoadRenderMonacoTest, ATileStaysCurrentWithinTwoZooms) {
  RoadRenderTile tile;
  ASSERT_TRUE(tile.build(0, tiles.front(), *builder, viewAt(12.0f)));
  for (const float zoom : {12.9f, 13.5f, 14.9f}) {
    EXPECT_FALSE(tile.needsRebuild(viewAt(zoom), false)) << zoom;
  }
  EXPECT_TRUE(tile.needsRebuild(viewAt(15.0f), false));
}

TEST_F(RoadRenderMonacoTest, OtherVersionSlotsGetLinesButNoTraffic) {
  // Slot 1 reads the same attributes and texts here; only the slot number differs.
  const RoadDataSource slot0 = builder->roadData;
  // The slot argument is ignored, so every slot reads slot 0's attributes and texts.
  builder->roadData.attributes = [slot0](std::size_t) { return slot0.attributes(0); };
  builder->roadData.readText = [slot0](std::size_t, uint32_t id, std::string& text, bool& missing) {
    return slot0.readText(0, id, text, missing);
  };
  auto traffic = std::make_shared<TileTrafficInfo>();
  traffic->append(0 << 1 | 1, 0, {}, 2);
  // Every tile id and slot get the same traffic info, holding one appended entry.
  builder->roadData.trafficInfo = [traffic](uint32_t, int) { return traffic; };
  builder->trafficDisplay = true;
  // Slot 1 is built first, then slot 0, each into a fresh tile.
  for (const std::size_t versionSlot : {std::size_t{1}, std::size_t{0}}) {
    RoadRenderTile tile;
    ASSERT_TRUE(tile.build(versionSlot, tiles.front(), *builder, viewAt(15.0f)));
    bool lines = false;
    for (const auto& [code, queue] : tile.lineQueues.queues()) {
      lines = lines || !queue->vertices.empty();
    }
    bool attributeBuilt = false;
    for (const auto& [code, queue] : tile.attributeQueues.queues()) {
      // An attribute queue counts as built when its styleZoom equals the view's zoom, 15.
      attributeBuilt = attributeBuilt || queue->styleZoom == 15;
    }
    EXPECT_TRUE(lines) << versionSlot;
    // Line vertices are expected for both slots, built attribute queues only for slot 0.
    EXPECT_EQ(attributeBuilt, versionSlot == 0) << versionSlot;
  }
}

}  // namespace
