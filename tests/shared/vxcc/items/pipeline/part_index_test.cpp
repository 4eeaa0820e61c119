/*
 * Tests a render queue's bookkeeping and a pipeline item's part index and screen geometry, all on
 * the CPU side. A kd-tree groups an item's parts by box. It reports its memory as it builds and
 * answers box queries. The queue builds that index when an item is added, and it keeps a coarse
 * cell mask that turns into visible boxes for view tests. A fixture fills a per-level feature
 * table to check how widths and colours are interpolated between zoom levels.
 */
#include <gtest/gtest.h>

#include <GLES2/gl2.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "shared/vxcc/items/pipeline/KdTree.h"
#include "shared/vxcc/items/pipeline/PipelineItem.h"
#include "shared/vxcc/items/pipeline/RenderQueue.h"
#include "shared/vxcc/state/ZoomScaleTable.h"

// The queue's bookkeeping and the item's part index and screen geometry, without a context.
namespace {

// Each part's box spans minX to maxX in x and 0 to 10 in y.
PartInItem part(int32_t first, int32_t count, int32_t minX, int32_t maxX) {
  return PartInItem{first, count, ItemBox(minX, 0, maxX, 10)};
}

TEST(KdTreeTest, SplitsOnlyLargeNodesOfThreeParts) {
  KdTree tree;
  // Memory is 40 per node plus 24 per part held. Two parts stay in one leaf whatever their element
  // count, so the result is 40 + 2 × 24.
  EXPECT_EQ(tree.build({part(0, 1000, 0, 10), part(1000, 1000, 20, 30)}), 40u + 2 * 24u);
  EXPECT_EQ(tree.root().depth, 1);
  EXPECT_EQ(tree.root().parts.size(), 2u);

  // Three parts of 101 elements pass 300 and are split around the middle of the box.
  EXPECT_EQ(tree.build({part(0, 101, 0, 10), part(101, 101, 40, 50), part(202, 101, 90, 100)}),
            40u + (40u + 24u) + (40u + 2 * 24u));
  // The split falls around x = 50, the middle of the 0 to 100 box. The part at 0 to 10 goes left,
  // and the parts at 40 to 50 and 90 to 100 go right.
  EXPECT_EQ(tree.root().depth, 2);
  ASSERT_NE(tree.root().left, nullptr);
  ASSERT_NE(tree.root().right, nullptr);
  EXPECT_EQ(tree.root().left->parts.size(), 1u);
  EXPECT_EQ(tree.root().right->parts.size(), 2u);

  std::vector<PartInItem> found;
  // The query box 45 to 95 meets the parts at 40 to 50 and 90 to 100; the gap from 10 to 40 holds
  // no part.
  tree.query(ItemBox(45, 0, 95, 5), found);
  ASSERT_EQ(found.size(), 2u);
  found.clear();
  tree.query(ItemBox(11, 0, 39, 5), found);
  EXPECT_TRUE(found.empty());
  // Touching boxes meet.
  tree.query(ItemBox(100, 10, 200, 20), found);
  // Only the corner (100,10) of the third part's box is shared, and that is enough to count as a
  // meeting.
  EXPECT_EQ(found.size(), 1u);
}

// A queue at zoom 14 whose segments are `counts` long, side by side along x.
void fillQueue(RenderQueue& queue, const std::vector<int32_t>& counts) {
  queue.styleZoom = 14;
  int32_t first = 0;
  int32_t x = 0;
  // Each segment's box is 99 wide and starts 100 after the previous one. Both of its corners widen
  // the queue bounds, and firstVertex accumulates the counts.
  for (int32_t count : counts) {
    PartRange segment;
    segment.firstVertex = static_cast<uint32_t>(first);
    segment.vertexCount = static_cast<uint32_t>(count);
    segment.box = ItemBox(x, 0, x + 99, 50);
    queue.segments.push_back(segment);
    queue.addBoundsPoint(x, 0);
    queue.addBoundsPoint(x + 99, 50);
    first += count;
    x += 100;
  }
}

TEST(PartIndexTest, BuiltForItemsOfTwentyElementsAndMore) {
  struct Case {
    int32_t count;
    int32_t styleZoom;
    GLenum primitive;
    int32_t stride;
    bool indexed;
  };
  // Each row changes one condition from the indexed baseline of 20 elements, zoom 14, lines and
  // stride 8. Whether or not it is indexed, the item goes to pendingFrontItems.
  const Case cases[] = {
      {19, 14, GL_LINES, 8, false},  {20, 14, GL_LINES, 8, true},
      {20, 13, GL_LINES, 8, false},  {20, 14, GL_POINTS, 8, false},
      {20, 14, GL_LINES, 0, false},
  };
  for (const Case& c : cases) {
    RenderQueue queue;
    fillQueue(queue, {10, 10});
    queue.styleZoom = c.styleZoom;
    auto item = std::make_shared<PipelineItem>(c.primitive, 2);
    item->count = c.count;
    item->stride = c.stride;
    queue.addPipelineItem(item, true);
    const bool expected = c.count >= 20 && c.styleZoom >= 14 && c.primitive != GL_POINTS &&
                          c.stride != 0;
    EXPECT_EQ(item->hasPartIndex, expected) << c.count << " " << c.styleZoom;
    EXPECT_EQ(queue.pendingFrontItems.size(), 1u);
  }
}

// The item covers vertices 30 to 69, while the segments cover 0 to 29, 30 to 59 and 60 to 89.
// Parts are cut to the item's range: the second segment whole (30, 30) and the first 10 of the
// third (60, 10). The first segment is left out.
TEST(PartIndexTest, PartsStayWithinTheItemsRange) {
  RenderQueue queue;
  fillQueue(queue, {30, 30, 30});
  auto item = std::make_shared<PipelineItem>(GL_TRIANGLE_STRIP, 2);
  item->stride = 8;
  item->firstVertex = 30;
  item->count = 40;
  queue.addPipelineItem(item, false);
  std::vector<PartInItem> found;
  item->partIndex().query(ItemBox(INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX), found);
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0].first, 30);
  EXPECT_EQ(found[0].count, 30);
  EXPECT_EQ(found[1].first, 60);
  EXPECT_EQ(found[1].count, 10);
  // intersects goes by the part boxes: 150 to 160 lies in the second segment's box, x 100 to 199,
  // while 1000 lies beyond every part.
  EXPECT_TRUE(item->intersects(ItemBox(150, 10, 160, 20)));
  EXPECT_FALSE(item->intersects(ItemBox(1000, 10, 1010, 20)));
}

TEST(RenderQueueTest, CellMaskMarksTheLastCellForAMaximumTouch) {
  RenderQueue queue;
  queue.addBoundsPoint(0, 0);
  queue.addBoundsPoint(1000, 1000);
  PartRange segment;
  segment.box = ItemBox(990, 995, 1000, 1000);
  queue.segments.push_back(segment);
  // Bounds 0 to 1000 give 100 cells. A segment touching the maximum corner marks cell 99 and no
  // cell past the end.
  queue.buildCellMask();
  ASSERT_EQ(queue.cellMask.size(), 100u);
  EXPECT_TRUE(queue.cellMask[99]);
  EXPECT_EQ(std::count(queue.cellMask.begin(), queue.cellMask.end(), true), 1);
  queue.buildVisibleBoxes();
  ASSERT_EQ(queue.visibleBoxes.size(), 1u);
  // The visible box of the marked cell runs from x 900 to the bounds' maximum 1000, so a view box
  // touching (1000,1000) meets it and one ending at 899 does not.
  EXPECT_EQ(queue.visibleBoxes[0].minimum.x, 900);
  EXPECT_EQ(queue.visibleBoxes[0].maximum.y, 1000);
  EXPECT_TRUE(queue.meetsViewBox(ItemBox(1000, 1000, 2000, 2000)));
  EXPECT_FALSE(queue.meetsViewBox(ItemBox(0, 0, 899, 899)));
  // A queue being rebuilt is skipped for the frame.
  std::lock_guard busy(queue.boxLock);
  // The lock is held by this scope, so the same box that met before is now refused.
  EXPECT_FALSE(queue.meetsViewBox(ItemBox(1000, 1000, 2000, 2000)));
}

TEST(RenderQueueTest, MemoryOfAnEmptyQueueCountsItsItemSlots) {
  RenderQueue queue;
  // An empty queue reports 400. Each reserved item slot adds 220 whether it is in a pending or a
  // current list, so three plus two slots add 1100.
  EXPECT_EQ(queue.memoryUsage(), 400u);
  queue.pendingBackItems.reserve(3);
  queue.frontItems.reserve(2);
  EXPECT_EQ(queue.memoryUsage(), 400u + 5 * 220u);
}

// clear resets the zooms to -1, buildScale to 0, buildValue to -1 and dirty to 0, and empties
// vertices and the pending lists. The current backItems stay.
TEST(RenderQueueTest, ClearKeepsTheItemsInEffect) {
  RenderQueue queue;
  queue.styleZoom = 15;
  queue.minZoom = 12;
  queue.buildScale = 2.0f;
  queue.buildValue = 3.0f;
  queue.dirty = 1;
  queue.vertices = {1, 2};
  queue.pendingBackItems.push_back(std::make_shared<PipelineItem>(GL_LINES, 2));
  queue.backItems.push_back(std::make_shared<PipelineItem>(GL_LINES, 2));
  queue.clear();
  EXPECT_EQ(queue.styleZoom, -1);
  EXPECT_EQ(queue.minZoom, -1);
  EXPECT_EQ(queue.buildScale, 0.0f);
  EXPECT_EQ(queue.buildValue, -1.0f);
  EXPECT_EQ(queue.dirty, 0);
  EXPECT_TRUE(queue.vertices.empty());
  EXPECT_TRUE(queue.pendingBackItems.empty());
  EXPECT_EQ(queue.backItems.size(), 1u);
}

class ScreenGeometryTest : public ::testing::Test {
 protected:
  // Level 14 has a width and a red fill. Level 15 adds an outline, a blue fill and a green outline
  // colour. Level 16 has width 4 and factor3D 2. Level 13 has nothing set.
  void SetUp() override {
    ZoomScaleTable::fill();
    auto table = std::make_shared<VXFeatureZoomTable>();
    (*table)[14].width = 0.25f;
    (*table)[14].fillColor = {1, 0, 0, 1};
    (*table)[15].width = 0.75f;
    (*table)[15].outlineWidth = 0.5f;
    (*table)[15].fillColor = {0, 0, 1, 1};
    (*table)[15].outlineColor = {0, 1, 0, 1};
    (*table)[16].width = 4.0f;
    (*table)[16].factor3D = 2.0f;
    item.featureProperties = table;
    item.colour = {0.5f, 0.5f, 0.5f, 0.8f};
  }
  // The scale at a fractional zoom is the level 0 scale doubled once per zoom step.
  static float scaleAt(float zoom) { return ZoomScaleTable::scale(0) * std::exp2(zoom); }

  PipelineItem item{GL_LINES, 2};
};

TEST_F(ScreenGeometryTest, ThinLinesFadeAndExactLevelsKeepTheItemsColour) {
  float width = 1.0f;
  float outline = 0.0f;
  GLColor outlineColour;
  item.fade = 0.5f;
  // Halfway between 14 and 15 the width is 0.5: drawn 1 wide at half the alpha.
  item.computeScreenGeometry(false, scaleAt(14.55f), width, outline, outlineColour);
  EXPECT_FLOAT_EQ(width, 1.0f);
  // Red and blue mix halfway to give r and b of 0.5. Alpha is fade 0.5 times the sub-pixel width
  // 0.5. The outline interpolates from 0 to 0.5, giving 0.25, and is likewise drawn 1 wide at 0.5
  // × 0.25 alpha.
  EXPECT_NEAR(item.drawColour.r, 0.5f, 1e-5f);
  EXPECT_NEAR(item.drawColour.b, 0.5f, 1e-5f);
  EXPECT_NEAR(item.drawColour.a, 0.5f * 0.5f, 1e-5f);
  EXPECT_FLOAT_EQ(outline, 1.0f);
  EXPECT_NEAR(outlineColour.a, 0.5f * 0.25f, 1e-5f);

  // At an exact level only the widths come from the properties.
  item.fade = 1.0f;
  item.drawColour = GLColor{};
  item.computeScreenGeometry(true, scaleAt(16.05f), width, outline, outlineColour);
  // 8 is level 16's width of 4 times its factor3D of 2; the alpha of 0.8 comes from the item's
  // colour.
  EXPECT_FLOAT_EQ(width, 8.0f);
  EXPECT_EQ(item.drawColour, (GLColor{1, 1, 1, 0.8f}));

  // A level without width draws nothing; a non-number scale changes nothing else.
  item.computeScreenGeometry(false, scaleAt(13.55f), width, outline, outlineColour);
  EXPECT_EQ(width, 0.0f);
  width = 3.0f;
  // A NaN scale returns early, leaving the caller's width at 3.
  item.computeScreenGeometry(false, std::nanf(""), width, outline, outlineColour);
  EXPECT_EQ(width, 3.0f);
}

}  // namespace
