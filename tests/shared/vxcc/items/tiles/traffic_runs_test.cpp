// Routes drawn in traffic runs with a hand style: the runs of equal tags, their colours, the
// order of the traffic levels in the queue's lists, and the outline split per zoom level.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <memory>
#include <utility>
#include <vector>

#include "shared/vxcc/items/pipeline/PipelineBuilders.h"
#include "shared/vxcc/items/pipeline/PipelineItem.h"
#include "shared/vxcc/items/lines/PolylineItem.h"
#include "shared/vxcc/items/pipeline/RenderQueue.h"
#include "shared/vxcc/items/tiles/PolylineDrawable.h"
#include "shared/vxcc/items/tiles/TileRenderBuilder.h"
#include "shared/vxcc/state/ZoomScaleTable.h"
#include "shared/vxcc/style/StyleContent.h"
#include "shared/vxcc/view/VXViewState.h"
#include "tests/shared/vxcc/style/StyleFixture.h"

namespace {

// Route types passed to build: the style gives types 0 and 1 a fill and an outline, and type 3 a
// fill only.
constexpr int kRoute = 0;
constexpr int kOtherRoute = 1;
constexpr int kPlainRoute = 3;
// The traffic flag passed to build; the cases with 0 show that without it the ranges are ignored
// and one untagged body is built.
constexpr int kTraffic = 1;

// Routes 0 and 1 with outlines, a plain route 3, and a colour per traffic level.
const char* const kStyle = R"({
  "style": [
    {"id": "0.10", "line": {"fill": {"color": "0000FF", "width": 4.0},
                            "outline": {"color": "FFFFFF", "width": 1}}}, {"id": "0.18"},
    {"id": "1.10", "line": {"fill": {"color": "808080", "width": 3.0},
                            "outline": {"color": "202020", "width": 1}}}, {"id": "1.18"},
    {"id": "3.10", "line": {"fill": {"color": "00FF00", "width": 4.0}}}, {"id": "3.18"}],
  "navigation": {"routetraffic": {
    "routetrafficnone": {"routetrafficcolor": "00FF00", "routetraffictype": 0},
    "routetrafficminor": {"routetrafficcolor": "FFFF00", "routetraffictype": 1},
    "routetrafficmoderate": {"routetrafficcolor": "FF8000", "routetraffictype": 2},
    "routetrafficmajor": {"routetrafficcolor": "FF0000", "routetraffictype": 3},
    "routetrafficblocked": {"routetrafficcolor": "800000", "routetraffictype": 4}}}})";

// Route 0's fill and outline colours from the style's "0000FF" and "FFFFFF". The all-zero colour
// is what a level the style lacks is drawn in.
const GLColor kRouteColour{0.0f, 0.0f, 1.0f, 1.0f};
const GLColor kOutlineColour{1.0f, 1.0f, 1.0f, 1.0f};
const GLColor kZeroColour{0.0f, 0.0f, 0.0f, 0.0f};

using Items = std::vector<std::shared_ptr<PipelineItem>>;

// Lists the tags in queue order, so a whole sequence of runs can be compared as one vector.
std::vector<int32_t> tagsOf(const Items& items) {
  std::vector<int32_t> tags;
  for (const auto& item : items) {
    tags.push_back(item->tag);
  }
  return tags;
}

// Each item's first point index tells which input range opened its run.
std::vector<int32_t> firstPointsOf(const Items& items) {
  std::vector<int32_t> firsts;
  for (const auto& item : items) {
    firsts.push_back(item->firstPointIndex);
  }
  return firsts;
}

// Tags other than the traffic levels first, then the levels from 4 down to 0.
bool levelsInDrawOrder(const Items& items) {
  // Maps tags 0..4 to ranks 5..1 and every other tag to 0. For example, -1 and 255 give 0, 4 gives
  // 1 and 0 gives 5, so ascending ranks mean untagged runs first and level 0 last.
  auto rank = [](int32_t tag) { return tag >= 0 && tag <= 4 ? 5 - tag : 0; };
  return std::is_sorted(items.begin(), items.end(),
                        [&](const auto& a, const auto& b) { return rank(a->tag) < rank(b->tag); });
}

// Each test gets a fresh queue and a builder that reads the loaded style through the slot.
class TrafficRunsTest : public StyleFixture {
 protected:
  void SetUp() override {
    StyleFixture::SetUp();
    ZoomScaleTable::fill();
    style_ = load(kStyle);
    // The slot holds a raw pointer to the collection that style_ owns. Any test that reloads
    // style_ must store the new pointer again, as the test of a missing level does.
    slot_.store(style_.get());
    builder_ = std::make_unique<TileRenderBuilder>(&slot_, nullptr);
    // Zoom 16 at density 1; at this view route 0's outline items come out 6 wide.
    view_.zoom = 16.0f;
    view_.density = 1.0f;
    // Thirty zigzag points with indices 0 to 29. A range's end may be 30 but not 31, as the
    // skipping test shows.
    for (int i = 0; i < 30; ++i) {
      points_.push_back({i * 40.0f, (i % 2) * 30.0f});
    }
  }

  // Only the ranges, route type and traffic flag vary; the points, queue and view are the
  // fixture's. The result is false when no range fits the points.
  bool build(const std::vector<IndexRange>& ranges, int type, int32_t traffic) {
    return PolylineDrawable::build(*builder_, points_, ranges, queue_, view_, type, traffic, true,
                                   nullptr);
  }

  // at() throws for a level the style does not define, so call it only for levels the style has.
  GLColor levelColour(int32_t level) const {
    return style_->snapshot()->navigation.routeTrafficColors.at(level);
  }

  std::unique_ptr<StyleCollection> style_;
  StyleCollectionSlot slot_{nullptr};
  std::unique_ptr<TileRenderBuilder> builder_;
  RenderQueue queue_;
  VXViewState view_;
  std::vector<vec2<float>> points_;
};

// Neighbouring ranges share a point: 5..11 starts before 0..6 ends.
TEST_F(TrafficRunsTest, RunsOfEqualTagsTakeTheirColoursAndLevelZeroIsDrawnLast) {
  // The first two ranges both carry tag 2 and merge into one run from point 0. That leaves four
  // runs, opened at 0, 10, 15 and 20.
  const std::vector<IndexRange> ranges{
      {0, 6, 2}, {5, 11, 2}, {10, 16, 0}, {15, 21, 255}, {20, 30, 2}};
  ASSERT_TRUE(build(ranges, kRoute, kTraffic));
  // 1 marks a build that was split into traffic runs; the unsplit cases expect 0.
  EXPECT_EQ(queue_.trafficSplit, 1);
  // Four runs, one body each over its own outline.
  for (const Items* list : {&queue_.pendingFrontItems, &queue_.pendingBackItems}) {
    // Tag 255 is not a level, so it comes first. The two level-2 runs follow in input order
    // (points 0, then 20), and level 0 comes last.
    EXPECT_EQ(tagsOf(*list), (std::vector<int32_t>{255, 2, 2, 0}));
    EXPECT_EQ(firstPointsOf(*list), (std::vector<int32_t>{15, 0, 20, 10}));
  }
  const Items& bodies = queue_.pendingFrontItems;
  // Tag 255 has no traffic colour, so it takes route 0's fill.
  EXPECT_EQ(bodies[0]->drawColour, kRouteColour);
  EXPECT_EQ(bodies[1]->drawColour, levelColour(2));
  EXPECT_EQ(bodies[2]->drawColour, levelColour(2));
  EXPECT_EQ(bodies[3]->drawColour, levelColour(0));
  for (const auto& outline : queue_.pendingBackItems) {
    EXPECT_EQ(outline->drawColour, kOutlineColour);
    // Built in the route's own width plus its outline on both sides.
    const auto* line = dynamic_cast<const PolylineItem*>(outline.get());
    ASSERT_NE(line, nullptr);
    // 4 for the fill plus 1 of outline on each side gives 6.
    EXPECT_EQ(line->width, 6.0f);
  }
  for (const auto& item : bodies) {
    // The runs keep their colours at every zoom: no per-zoom properties override them.
    EXPECT_EQ(item->featureProperties, nullptr);
  }
}

// The fixture's queue is reused across cases. The check of exactly one item per case depends on
// each build starting its pending lists afresh.
TEST_F(TrafficRunsTest, WithoutTheTrafficFlagOrOnAPlainRouteOneBuildAndNoLevels) {
  const std::vector<IndexRange> ranges{{0, 10, 2}, {10, 20, 0}, {20, 30, 4}};
  struct Case {
    const char* what;
    int type;
    int32_t traffic;
  };
  const Case cases[] = {{"route without traffic", kRoute, 0},
                        {"other route without traffic", kOtherRoute, 0},
                        {"plain route with traffic", kPlainRoute, kTraffic}};
  for (const Case& c : cases) {
    ASSERT_TRUE(build(ranges, c.type, c.traffic)) << c.what;
    EXPECT_EQ(queue_.trafficSplit, 0) << c.what;
    EXPECT_EQ(queue_.pendingFrontItems.size(), 1u) << c.what;
    EXPECT_TRUE(queue_.pendingBackItems.empty()) << c.what;
    // An unsplit build is one body carrying the no-tag value, not any range's tag.
    EXPECT_EQ(queue_.pendingFrontItems[0]->tag, IndexRange::kNoTag) << c.what;
  }
  // Route 1 is split as well, in the traffic colours.
  ASSERT_TRUE(build(ranges, kOtherRoute, kTraffic));
  // Input order 2, 0, 4 comes out as 4, 2, 0: highest level first.
  EXPECT_EQ(tagsOf(queue_.pendingFrontItems), (std::vector<int32_t>{4, 2, 0}));
  EXPECT_EQ(queue_.pendingFrontItems[0]->drawColour, levelColour(4));
}

// Skipped ranges: 8..3 runs backwards, 0..40 and 25..31 end past point 30, -5..2 starts below 0,
// and 4..4 is empty. The rest are 0..5 (-1), 5..10 (5), 10..15 (3) and 15..20 (255).
TEST_F(TrafficRunsTest, RangesOutsideThePointsAreSkippedAndOtherTagsTakeTheRouteColour) {
  const std::vector<IndexRange> ranges{{8, 3, 1},   {0, 40, 1},  {-5, 2, 1},
                                       {4, 4, 1},   {0, 5, -1},  {5, 10, 5},
                                       {10, 15, 3}, {25, 31, 3}, {15, 20, 255}};
  ASSERT_TRUE(build(ranges, kRoute, kTraffic));
  // The non-level tags -1, 5 and 255 keep their input order ahead of level 3. Being unequal, they
  // do not merge.
  EXPECT_EQ(tagsOf(queue_.pendingFrontItems), (std::vector<int32_t>{-1, 5, 255, 3}));
  EXPECT_EQ(firstPointsOf(queue_.pendingFrontItems), (std::vector<int32_t>{0, 5, 15, 10}));
  // All three non-level runs draw in the route fill colour.
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(queue_.pendingFrontItems[static_cast<std::size_t>(i)]->drawColour, kRouteColour);
  }
  // Not one of these ranges fits: 0..31 ends one past the last valid end, 30.
  const std::vector<IndexRange> outside{{8, 3, 1}, {0, 31, 2}, {-1, 4, 0}};
  EXPECT_FALSE(build(outside, kRoute, kTraffic));
}

TEST_F(TrafficRunsTest, ALevelTheStyleLacksDrawsInAZeroColourAndIsNotAdded) {
  // This style defines only level 1 and no outline. The slot still points at the destroyed
  // collection until the store below.
  style_ = load(R"({"style": [{"id": "0.10", "line": {"fill": {"color": "0000FF", "width": 4.0}}},
                              {"id": "0.18"}],
                    "navigation": {"routetraffic": {
                      "routetrafficminor": {"routetrafficcolor": "FFFF00",
                                            "routetraffictype": 1}}}})");
  slot_.store(style_.get());
  ASSERT_TRUE(build({{0, 15, 3}, {15, 30, 1}}, kRoute, kTraffic));
  ASSERT_EQ(tagsOf(queue_.pendingFrontItems), (std::vector<int32_t>{3, 1}));
  EXPECT_EQ(queue_.pendingFrontItems[0]->drawColour, kZeroColour);
  EXPECT_EQ(queue_.pendingFrontItems[1]->drawColour, levelColour(1));
  // Drawing level 3 only looks it up; it adds no entry to the style's colour map.
  EXPECT_EQ(style_->snapshot()->navigation.routeTrafficColors.count(3), 0u);
  // Without an outline at any level, no outline items.
  EXPECT_TRUE(queue_.pendingBackItems.empty());
}

// Tags change every three ranges and cycle through eight values, so neighbouring groups never
// share a tag.
TEST_F(TrafficRunsTest, ATenthOfAMillionRangesKeepTheLevelOrder) {
  const int32_t tags[] = {-1, 0, 1, 2, 3, 4, 5, 255};
  const int count = 100'000;
  points_.clear();
  for (int i = 0; i <= count; ++i) {
    points_.push_back({i * 40.0f, (i % 2) * 30.0f});
  }
  std::vector<IndexRange> ranges;
  for (int i = 0; i < count; ++i) {
    // i / 3 picks the group, for example i = 7 gives group 2 and tag 1.
    const int32_t tag = tags[static_cast<std::size_t>(i / 3) % std::size(tags)];
    // Every seventh range lies outside the points.
    ranges.push_back(i % 7 == 6 ? IndexRange{i + 2, i, tag} : IndexRange{i, i + 2, tag});
  }
  ASSERT_TRUE(build(ranges, kRoute, kTraffic));
  EXPECT_TRUE(levelsInDrawOrder(queue_.pendingFrontItems));
  EXPECT_TRUE(levelsInDrawOrder(queue_.pendingBackItems));
  // Route 0 has an outline, so each body gets a back item.
  EXPECT_EQ(queue_.pendingFrontItems.size(), queue_.pendingBackItems.size());
  // A run ends at each change of tag.
  EXPECT_EQ(queue_.pendingFrontItems.size(), static_cast<std::size_t>((count + 2) / 3));
}

// A table whose levels 5 and 18 have outlines and whose others have none.
VXFeatureZoomTable outlinedAtFiveAndEighteen() {
  // Each level's width equals its index, so a derived width can be traced back to its level.
  VXFeatureZoomTable table;
  for (std::size_t level = 0; level < table.size(); ++level) {
    VXFeatureProperties& entry = table[level];
    entry.width = static_cast<float>(level);
    entry.fillColor = {0.0f, 0.0f, 1.0f, 1.0f};
    entry.outlineColor = {1.0f, 0.5f, 0.0f, 1.0f};
  }
  table[5].outlineWidth = 1.5f;
  table[18].outlineWidth = 2.0f;
  return table;
}

// Tracing: level 5 gives 5 + 2 * 1.5 = 8, and level 18 gives 18 + 2 * 2 = 22. Level 4 comes before
// outlined level 5 and takes 5; level 17 likewise takes 18. Levels 3 and 6 get 0.
TEST(SplitOutlinePropertiesTest, OutlinesBecomeBodiesOfTheirOwnLevelByLevel) {
  const auto original = std::make_shared<const VXFeatureZoomTable>(outlinedAtFiveAndEighteen());
  std::shared_ptr<const VXFeatureZoomTable> fill = original;
  std::shared_ptr<const VXFeatureZoomTable> outline;
  ASSERT_TRUE(PipelineBuilder::splitOutlineProperties(fill, outline));
  ASSERT_NE(fill, nullptr);
  ASSERT_NE(outline, nullptr);
  // fill is replaced by a new table and the caller's original stays unchanged, as the next line
  // checks.
  EXPECT_NE(fill, original);
  EXPECT_EQ(*original, outlinedAtFiveAndEighteen());
  struct Level {
    std::size_t level;
    float width;
  };
  // w + 2o where outlined; the next level's width before an outlined level; else 0.
  const Level levels[] = {{3, 0.0f}, {4, 5.0f}, {5, 8.0f}, {6, 0.0f}, {17, 18.0f}, {18, 22.0f}};
  for (const Level& l : levels) {
    const VXFeatureProperties& entry = (*outline)[l.level];
    EXPECT_EQ(entry.width, l.width) << l.level;
    // The outline table draws in the source's outline colour, with no outline of its own.
    EXPECT_EQ(entry.fillColor, (GLColor{1.0f, 0.5f, 0.0f, 1.0f})) << l.level;
    EXPECT_EQ(entry.outlineColor, GLColor::predefined(0)) << l.level;
    EXPECT_EQ(entry.outlineWidth, 0.0f) << l.level;
  }
  for (std::size_t level = 0; level < fill->size(); ++level) {
    EXPECT_EQ((*fill)[level].outlineWidth, 0.0f) << level;
    EXPECT_EQ((*fill)[level].width, (*original)[level].width) << level;
    EXPECT_EQ((*fill)[level].fillColor, (*original)[level].fillColor) << level;
  }

  // With no outline at any level, the split answers false.
  VXFeatureZoomTable plain = outlinedAtFiveAndEighteen();
  plain[5].outlineWidth = 0.0f;
  plain[18].outlineWidth = 0.0f;
  fill = std::make_shared<const VXFeatureZoomTable>(plain);
  EXPECT_FALSE(PipelineBuilder::splitOutlineProperties(fill, outline));
  // outline still held the first call's table, whose level 5 is 8. Zero widths everywhere show the
  // call handed back a new, empty outline table.
  for (const VXFeatureProperties& entry : *outline) {
    EXPECT_EQ(entry.width, 0.0f);
  }
  // A null fill gives false and also resets outline to null.
  fill = nullptr;
  EXPECT_FALSE(PipelineBuilder::splitOutlineProperties(fill, outline));
  EXPECT_EQ(fill, nullptr);
  EXPECT_EQ(outline, nullptr);
}

TEST(SplitOutlinePropertiesTest, OutlinedStripDrawsTheOutlineCopyUnderTheBody) {
  RenderQueue queue;
  const std::vector<vec2<float>> points{{0.0f, 0.0f}, {100.0f, 0.0f}, {100.0f, 80.0f}};
  PolylinePart part;
  part.points = &points;
  // The part covers all three points.
  part.end = static_cast<int>(points.size());
  const GLColor fill{0.0f, 0.0f, 1.0f, 1.0f};
  const GLColor outlineColour{1.0f, 0.5f, 0.0f, 1.0f};
  LineBuildParams params;
  params.width = 4.0f;
  params.colour = &fill;
  params.outlineColour = &outlineColour;
  params.featureProperties =
      std::make_shared<const VXFeatureZoomTable>(outlinedAtFiveAndEighteen());
  // With separateOutline set, the strip splits into a body in the front list and an outline copy
  // in the back list.
  params.separateOutline = true;
  PipelineBuilder::buildLineStrip(params, queue, {part});
  ASSERT_EQ(queue.pendingFrontItems.size(), 1u);
  ASSERT_EQ(queue.pendingBackItems.size(), 1u);
  const PipelineItem& body = *queue.pendingFrontItems[0];
  const PipelineItem& outline = *queue.pendingBackItems[0];
  ASSERT_NE(body.featureProperties, nullptr);
  ASSERT_NE(outline.featureProperties, nullptr);
  // The body's table loses its outline, and the outline's table carries the derived width 8 at
  // level 5.
  EXPECT_EQ((*body.featureProperties)[5].outlineWidth, 0.0f);
  EXPECT_EQ((*outline.featureProperties)[5].width, 8.0f);
  EXPECT_EQ((*outline.featureProperties)[5].fillColor, outlineColour);
  EXPECT_EQ(outline.drawColour, outlineColour);
  EXPECT_EQ(body.drawColour, fill);
  // The params keep their properties for the next group.
  EXPECT_EQ((*params.featureProperties)[5].outlineWidth, 1.5f);
}

}  // namespace
