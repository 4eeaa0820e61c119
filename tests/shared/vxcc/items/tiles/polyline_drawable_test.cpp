// Point lists built as map features with the day style: what the queue is stamped with,
// and the inputs that build nothing.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "shared/vxcc/items/pipeline/PipelineItem.h"
#include "shared/vxcc/items/pipeline/RenderQueue.h"
#include "shared/vxcc/items/tiles/PolylineDrawable.h"
#include "shared/vxcc/items/tiles/TileRenderBuilder.h"
#include "shared/vxcc/state/ZoomScaleTable.h"
#include "shared/vxcc/view/VXViewState.h"
#include "tests/shared/vxcc/items/tiles/RoadFixtures.h"

namespace {

using namespace road_fixtures;

// Feature types passed to the builds; the test cases below treat 5 as having a record but not
// drawn as a polyline, and 7 as having no record at all.
constexpr int kFootway = 12;
constexpr int kCanal = 5;
constexpr int kNoRecord = 7;

class PolylineDrawableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ZoomScaleTable::fill();
    loadDayStyle(style);
    slot.store(&style);
    view.zoom = 16.5f;
    view.density = 2.0f;
    // Twenty points 30 units apart along x, with y cycling through 0, 20 and 40, making a zigzag.
    for (int i = 0; i < 20; ++i) {
      walk.push_back({i * 30.0f, (i % 3) * 20.0f});
    }
  }

  std::size_t itemCount() const {
    return queue.pendingBackItems.size() + queue.pendingFrontItems.size();
  }

  // A queue that holds something, so that an untouched one can be told from a cleared one.
  void markQueue() { queue.styleZoom = 3; }

  StyleCollection style;
  StyleCollectionSlot slot{nullptr};
  TileRenderBuilder builder{&slot, nullptr};
  RenderQueue queue;
  VXViewState view;
  std::vector<vec2<float>> walk;
};

// Zoom 16.5 at density 2 stamps the integer zoom 16, that zoom's scale and the density, and the
// given lock is passed along with the queue.
TEST_F(PolylineDrawableTest, FootwayIsBuiltAndStampedForTheIntegerZoom) {
  std::mutex queueLock;
  ASSERT_TRUE(
      PolylineDrawable::buildFromPoints(builder, walk, queue, view, kFootway, 0, true, &queueLock));
  EXPECT_EQ(queue.styleZoom, 16);
  EXPECT_EQ(queue.density, 2.0f);
  EXPECT_EQ(queue.buildScale, ZoomScaleTable::scale(16));
  EXPECT_EQ(queue.dirty, 1);
  ASSERT_EQ(queue.styleRecords.size(), 19u);
  EXPECT_EQ(queue.styleRecords[16], 2.5f);
  EXPECT_EQ(queue.styleRecords[17], 3.5f);
  EXPECT_GT(itemCount(), 0u);
  EXPECT_FALSE(queue.vertices.empty());
  EXPECT_EQ(builder.featureType, kFootway);
  // The builder's own threshold is back.
  EXPECT_EQ(builder.thickLineThreshold.load(), TileRenderBuilder::kDefaultThickLineThreshold);
}

// With the route value 1, the build puts items on both the back and the front list.
TEST_F(PolylineDrawableTest, RouteValueBuildsTheOutlineApartUnderTheBody) {
  ASSERT_TRUE(PolylineDrawable::buildFromPoints(builder, walk, queue, view,
                                                PolylineDrawable::kRouteType, 1, true, nullptr));
  EXPECT_FALSE(queue.pendingBackItems.empty());
  EXPECT_FALSE(queue.pendingFrontItems.empty());
}

// The first four cases return false and leave the queue's style zoom at 3. The last two return
// false but clear the queue to -1. With the style switching, the build also returns false and
// leaves the queue untouched.
TEST_F(PolylineDrawableTest, InputsThatBuildNothing) {
  const std::vector<PolylineRange> whole{{0, 20, -1}};
  struct Case {
    const char* what;
    std::vector<vec2<float>> points;
    std::vector<PolylineRange> ranges;
    int type;
    bool cleared;
  };
  const Case cases[] = {
      {"no points", {}, whole, kFootway, false},
      {"no ranges", walk, {}, kFootway, false},
      {"type without a record", walk, whole, kNoRecord, false},
      {"alternative route without a plain route record", walk, whole, 31, false},
      {"type not drawn as a polyline", walk, whole, kCanal, true},
      {"ranges past the points", walk, {{15, 10, -1}, {-1, 3, -1}, {4, -2, -1}}, kFootway, true},
  };
  for (const Case& c : cases) {
    markQueue();
    EXPECT_FALSE(
        PolylineDrawable::build(builder, c.points, c.ranges, queue, view, c.type, 0, true, nullptr))
        << c.what;
    EXPECT_EQ(queue.styleZoom, c.cleared ? -1 : 3) << c.what;
  }
  builder.setStyleSwitching(true);
  markQueue();
  EXPECT_FALSE(
      PolylineDrawable::build(builder, walk, whole, queue, view, kFootway, 0, true, nullptr));
  EXPECT_EQ(queue.styleZoom, 3);
}

// NaN and infinite points still build. With a NaN zoom the queue is either left as marked or
// stamped 0, and the test accepts both.
TEST_F(PolylineDrawableTest, HostileNumbersBuildWithoutFault) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  std::vector<vec2<float>> points = walk;
  points[3] = {nan, nan};
  points[7] = {std::numeric_limits<float>::infinity(), 0.0f};
  EXPECT_TRUE(
      PolylineDrawable::buildFromPoints(builder, points, queue, view, kFootway, 0, true, nullptr));
  view.zoom = nan;
  markQueue();
  PolylineDrawable::buildFromPoints(builder, walk, queue, view, kFootway, 0, true, nullptr);
  EXPECT_TRUE(queue.styleZoom == 3 || queue.styleZoom == 0) << queue.styleZoom;
  // A run inside the points among runs outside them is built alone.
  view.zoom = 17.0f;
  // {18, 5} reaches past the 20 points and is left out, while {2, 6} is built alone and stamps
  // zoom 17.
  const std::vector<PolylineRange> ranges{{18, 5, -1}, {2, 6, -1}};
  EXPECT_TRUE(
      PolylineDrawable::build(builder, walk, ranges, queue, view, kFootway, 0, true, nullptr));
  EXPECT_EQ(queue.styleZoom, 17);
}

}  // namespace
