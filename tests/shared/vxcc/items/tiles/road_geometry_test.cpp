#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>

#include "shared/vxcc/items/pipeline/PipelineItem.h"
#include "shared/vxcc/items/tiles/RoadRenderTile.h"
#include "shared/vxcc/items/tiles/TileRenderBuilder.h"
#include "shared/vxcc/view/VXViewState.h"
#include "tests/shared/vxcc/items/tiles/RoadFixtures.h"

// The road build on hand-made tiles with the day style: how elements join into polylines,
// the name and shield records, the segments above the other roads, arrows, bicycle
// overlays, missing texts and hostile tiles.
namespace {

using namespace road_fixtures;

constexpr uint32_t kName = 0x100001;
constexpr uint32_t kReference = 0x100002;

class RoadGeometryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    loadDayStyle(style);
    slot.store(&style);
    useFixtures(builder, attributes, texts);
    texts.byId[kName] = "Boulevard du Larvotto";
    texts.byId[kReference] = "A8";
    plain = attributes.add(0, kMotorway);
  }

  bool build(RoadRenderTile& tile, float zoom) {
    VXViewState view;
    view.zoom = zoom;
    view.density = 1.0f;
    return tile.build(0, fixture.tile, builder, view);
  }

  StyleCollection style;
  StyleCollectionSlot slot{nullptr};
  TileRenderBuilder builder{&slot, nullptr};
  AttributeTable attributes;
  Texts texts;
  TileBuilder fixture;
  uint32_t plain = 0;
};

std::size_t itemCount(const RenderQueue& queue) {
  return queue.pendingBackItems.size() + queue.pendingFrontItems.size();
}

TEST_F(RoadGeometryTest, ElementsOfOneRoadJoinIntoOnePolyline) {
  // A -> B -> C, then a ring whose every start is an end.
  fixture.addRun(kMotorway, {{{{0, 0}, {100, 0}}, plain, kName, kReference, 0, {1000, 2000, 1100, 2000}},
                             {{{100, 0}, {200, 0}}, plain, kName, kReference, 0, {1100, 2000, 1200, 2000}},
                             {{{200, 0}, {300, 50}}, plain, kName, kReference, 0, {1200, 2000, 1300, 2050}}});
  fixture.addRun(kMotorway, {{{{0, 500}, {100, 500}}, plain, kName + 0x100, 0},
                             {{{100, 500}, {100, 600}}, plain, kName + 0x100, 0},
                             {{{100, 600}, {0, 500}}, plain, kName + 0x100, 0}});
  // A road without a name.
  fixture.addRun(kMotorway, {{{{0, 900}, {100, 900}}, plain, 0, 0}});
  texts.byId[kName + 0x100] = "Ring";
  RoadRenderTile tile;
  ASSERT_TRUE(build(tile, 15.0f));
  EXPECT_EQ(tile.styleZoom, 15);
  const auto& names = tile.curvedTextLists[kMotorway];
  ASSERT_EQ(names.size(), 3u);
  const CurvedText& chain = *names[0];
  EXPECT_EQ(chain.name, "Boulevard du Larvotto");
  EXPECT_TRUE(chain.enabled);
  ASSERT_EQ(chain.pathPoints.size(), 4u);  // B's first point is not repeated
  EXPECT_EQ(chain.pathPoints[3], vec2<int32_t>(300, 50));
  EXPECT_EQ(chain.box, ItemBox(1000, 2000, 1300, 2050));
  EXPECT_EQ(chain.pathDistances, (std::vector<uint32_t>{0, 100, 200, 111 + 200}));
  // The ring is chained in pass 1 from its first element, which closes it.
  const CurvedText& ring = *names[1];
  EXPECT_EQ(ring.name, "Ring");
  ASSERT_EQ(ring.pathPoints.size(), 4u);
  EXPECT_EQ(ring.pathPoints.front(), vec2<int32_t>(0, 500));
  EXPECT_EQ(ring.pathPoints.back(), vec2<int32_t>(0, 500));
  // No name: an empty record all the same.
  EXPECT_FALSE(names[2]->enabled);
  EXPECT_TRUE(names[2]->name.empty());
  const RenderQueue* line = tile.lineQueues.find(kMotorway);
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(line->dirty, 1);
  EXPECT_EQ(line->styleZoom, 15);
  EXPECT_FALSE(line->vertices.empty());
  EXPECT_EQ(line->segments.size(), 3u);
  EXPECT_EQ(tile.tileRect, (std::vector<float>{0, 0, 4096, 0, 4096, 4096, 0, 4096}));
}

TEST_F(RoadGeometryTest, ShieldsNeedASinglePlainReferenceAndABigEnoughPiece) {
  builder.streetSigns = true;
  texts.byId[kReference + 1] = "A8;A7";
  struct Case {
    const char* what;
    TileBox box;
    uint32_t reference;
    bool shield;
  };
  const Case cases[] = {
      {"100 by 100", {1000, 2000, 1099, 2099}, kReference, false},
      {"100 by 101", {1000, 2000, 1099, 2100}, kReference, true},
      {"several references", {1000, 2000, 1999, 2999}, kReference + 1, false},
      {"no reference", {1000, 2000, 1999, 2999}, 0, false},
      // A long element's area passes 32 bits.
      {"long element", {0, 0, 2000000000, 2000000000}, kReference, true},
  };
  for (const Case& c : cases) {
    TileBuilder local;
    local.addRun(kMotorway, {{{{0, 0}, {99, 99}}, plain, kName, c.reference, 0, c.box}});
    fixture = local;
    RoadRenderTile tile;
    ASSERT_TRUE(build(tile, 15.0f)) << c.what;
    const auto& badges = tile.badgeTextLists[kMotorway];
    EXPECT_EQ(badges.size(), c.shield ? 1u : 0u) << c.what;
    if (c.shield && !badges.empty()) {
      EXPECT_STREQ(badges[0]->text.data(), "A8");
      EXPECT_EQ(badges[0]->pathOrigin, vec2<int32_t>(1000, 2000));
      EXPECT_EQ(badges[0]->pathPoints.size(), 2u);
    }
  }
}

TEST_F(RoadGeometryTest, RaisedSegmentsGetTheirOwnQueueFromZoom13) {
  const uint32_t upper = attributes.add(0x10 | 0x1, kMotorway);
  // The bridge starts where the first element ends: the first polyline runs into it.
  fixture.addRun(kMotorway, {{{{0, 0}, {100, 0}}, plain, kName, 0},
                             {{{100, 0}, {200, 0}}, upper, kName, 0},
                             {{{200, 0}, {300, 0}}, plain, kName + 7, 0}});
  builder.oneWays = true;
  RoadRenderTile at12;
  ASSERT_TRUE(build(at12, 12.0f));
  EXPECT_EQ(itemCount(*at12.upperQueues.find(kMotorway)), 0u);
  EXPECT_EQ(at12.lineQueues.find(kMotorway)->segments.size(), 2u);

  RoadRenderTile at13;
  ASSERT_TRUE(build(at13, 13.0f));
  const RenderQueue& raised = *at13.upperQueues.find(kMotorway);
  EXPECT_EQ(raised.segments.size(), 1u);  // once, though two passes ran
  EXPECT_GT(itemCount(raised), 0u);
  EXPECT_EQ(raised.dirty, 1);
  // No polyline starts at the bridge; the first one still runs into it.
  const auto& names = at13.curvedTextLists[kMotorway];
  ASSERT_EQ(names.size(), 2u);
  EXPECT_EQ(names[0]->pathPoints.size(), 3u);
  EXPECT_EQ(at13.lineQueues.find(kMotorway)->segments.size(), 2u);
  // One arrow record for the one-way bridge, above the other roads, in Mercator units.
  const auto& arrows = at13.arrowRecordLists[kMotorway];
  ASSERT_EQ(arrows.size(), 1u);
  EXPECT_EQ(arrows[0].level, OneWayArrowRecord::kUpper);
  EXPECT_EQ(arrows[0].points.front(), vec2<int32_t>(1100, 2000));
}

TEST_F(RoadGeometryTest, MissingTextsLeaveTheCodeUnbuilt) {
  texts.missingIds.insert(kName);
  fixture.addRun(kMotorway, {{{{0, 0}, {100, 0}}, plain, kName, 0}});
  RoadRenderTile tile;
  EXPECT_FALSE(build(tile, 15.0f));
  EXPECT_EQ(tile.styleZoom, -1);
  EXPECT_TRUE(tile.lineQueues.find(kMotorway)->vertices.empty());
  EXPECT_TRUE(tile.curvedTextLists[kMotorway].empty());

  texts.missingIds.clear();
  EXPECT_TRUE(build(tile, 15.0f));
  EXPECT_EQ(tile.styleZoom, 15);
  EXPECT_EQ(tile.curvedTextLists[kMotorway].size(), 1u);
}

TEST_F(RoadGeometryTest, BicycleOverlaysOnlyWithLanesOn) {
  const uint32_t marked = attributes.add(0x1000, kMotorway, 0x08 | 0x20);
  fixture.addRun(kMotorway, {{{{0, 0}, {100, 0}}, marked, kName, 0}});
  RoadRenderTile off;
  ASSERT_TRUE(build(off, 15.0f));
  EXPECT_TRUE(off.overlayQueues.queues().empty());
  EXPECT_TRUE(off.bikeLaneQueues.queues().empty());
}

TEST_F(RoadGeometryTest, AQueueAwaitingItsCommitMakesTheBuildIncomplete) {
  fixture.addRun(kMotorway, {{{{0, 0}, {100, 0}}, plain, kName, 0}});
  RoadRenderTile tile;
  ASSERT_TRUE(build(tile, 15.0f));
  tile.lineQueues.find(kMotorway)->rebuildRequested = 1;
  EXPECT_FALSE(build(tile, 15.0f));  // still dirty from the first build
  EXPECT_EQ(tile.styleZoom, 15);
}

TEST_F(RoadGeometryTest, ABusyQueueIsSkippedByTheDraw) {
  fixture.addRun(kMotorway, {{{{0, 0}, {100, 0}}, plain, kName, 0}});
  RoadRenderTile tile;
  ASSERT_TRUE(build(tile, 15.0f));
  RenderQueue& queue = *tile.lineQueues.find(kMotorway);
  std::lock_guard building(queue.builderLock);
  VXViewState view;
  view.zoom = 15.0f;
  EXPECT_EQ(tile.drawGroup1Pass1(view, kMotorway, false), 0);
  EXPECT_EQ(queue.dirty, 1);  // nothing committed
}

TEST_F(RoadGeometryTest, HostileTilesBuildWhatIsSound) {
  const uint32_t pastTable = 99;
  std::vector<MercatorPosition> long4096;
  for (int i = 0; i <= 4096; ++i) {
    long4096.emplace_back(i, (i % 2) * 10);
  }
  texts.byId[kName + 3] = std::string(5000, 'x');
  // A loop of two elements that start where the other ends, an attribute past the table, a
  // long name and a long element, an element without points.
  fixture.addRun(kMotorway, {{{{0, 0}, {50, 0}}, plain, kName, 0},
                             {{{50, 0}, {0, 0}}, plain, kName, 0},
                             {{{0, 0}, {9, 9}}, pastTable, kName, 0},
                             {long4096, plain, kName + 3, 0},
                             {{}, plain, kName, 0}});
  RoadRenderTile tile;
  ASSERT_TRUE(build(tile, 15.0f));
  const auto& names = tile.curvedTextLists[kMotorway];
  ASSERT_EQ(names.size(), 2u);
  EXPECT_EQ(names[0]->pathPoints.size(), 3u);
  EXPECT_EQ(names[1]->name.size(), 1023u);

  // A tile with none of the zoom's codes builds nothing and is complete.
  TileBuilder empty;
  empty.addRun(511, {{{{0, 0}, {1, 1}}, plain, kName, 0}});
  fixture = empty;
  RoadRenderTile nothing;
  EXPECT_TRUE(build(nothing, 15.0f));
  EXPECT_EQ(nothing.styleZoom, 15);
  EXPECT_EQ(nothing.tileRect.size(), 8u);
  EXPECT_TRUE(nothing.lineQueues.queues().empty());
}

TEST_F(RoadGeometryTest, AStyleSwitchMakesTheBuildWait) {
  fixture.addRun(kMotorway, {{{{0, 0}, {100, 0}}, plain, kName, 0}});
  builder.setStyleSwitching(true);
  RoadRenderTile tile;
  EXPECT_FALSE(build(tile, 15.0f));
  EXPECT_EQ(tile.styleZoom, -1);
  builder.setStyleSwitching(false);
  EXPECT_TRUE(build(tile, 15.0f));
}

}  // namespace
